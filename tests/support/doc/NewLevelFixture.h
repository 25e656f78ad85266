// The fixtures most document tests start from: the engine on the demo folder
// with the 3D view's services faked and the message boxes recorded, and on
// top of that a new 64-tile level made through File New.
#pragma once

#include "DocFixture.h"
#include "DocRecorders.h"

#include <gtest/gtest.h>

#include <memory>

class DocViewFixture : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (!Ready())
            return;
        m_view = std::make_unique<FakeViewServices>(*m_doc);
        m_boxes = std::make_unique<MessageRecorder>(*m_doc);
    }
    void TearDown() override
    {
        m_boxes.reset();
        m_view.reset();
        DocEngineFixture::TearDown();
    }
    // Whether a test's own set-up may go on after this one.
    static bool Ready() { return !IsSkipped() && !HasFatalFailure(); }

    std::unique_ptr<FakeViewServices> m_view;
    std::unique_ptr<MessageRecorder> m_boxes;
};

class NewLevelFixture : public DocViewFixture {
  protected:
    void SetUp() override
    {
        DocViewFixture::SetUp();
        if (Ready())
            MakeNewLevel();
    }
};
