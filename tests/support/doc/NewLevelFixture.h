// The fixture most document tests start from: the engine on the demo folder,
// a new 64-tile level made through File New, the 3D view's services faked and
// the message boxes recorded.
#pragma once

#include "DocFixture.h"
#include "DocRecorders.h"

#include <gtest/gtest.h>

#include <memory>

class NewLevelFixture : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view = std::make_unique<FakeViewServices>(*m_doc);
        m_boxes = std::make_unique<MessageRecorder>(*m_doc);
        MakeNewLevel();
    }
    void TearDown() override
    {
        m_boxes.reset();
        m_view.reset();
        DocEngineFixture::TearDown();
    }
    // Whether a test's own set-up may go on after this one.
    bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

    std::unique_ptr<FakeViewServices> m_view;
    std::unique_ptr<MessageRecorder> m_boxes;
};
