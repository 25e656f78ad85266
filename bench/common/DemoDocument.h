// The editor's document for the benchmarks that time it: a demo data folder
// of its own in the temporary folder (removed at the end), the engine started
// on an offscreen window, and new levels of a chosen size with the demo tile
// set.  What the document needs of a 3D view is that there is one; nothing is
// drawn, and messages are answered without being shown.
#pragma once

#include "ViewEngine.h"
#include "WedDoc.h"
#include "WedViewServices.h"

#include "d3d/D3DOffscreenWindow.h"
#include "dinput/DInputWindow.h"

#include <cstdint>
#include <filesystem>
#include <memory>

class CBenchViewServices : public IWedViewServices {
  public:
    bool IsEngineStarted() const override { return true; }
    void Redraw() override {}
    void ClearWorkLists() override {}
    void SetCloudHumidity(float) override {}
    void ResizeDevice() override {}
    void ResetTiming() override {}
    void LookAt(float, float) override {}
    void FitCamera() override {}
};

class CQuietMessages : public IWedMessageSink {
  public:
    WedAnswer ShowMessage(const WedMessage& message) override { return Wed_DefaultAnswer(message.buttons); }
};

struct DemoDocument {
    // The folder "zolmark_<name>_bench_<pid>" with the demo data, made the
    // working folder; the engine on a window of the size; the document with
    // its first New (which makes no map) done.  False when any of it fails.
    bool Start(const char* name, int32_t windowWidth = 640, int32_t windowHeight = 480);
    // A new level of the New Level dialog's size choice with the demo tile
    // set; false when it was not made with that many tiles a side.
    bool NewLevel(int32_t sizeChoice, uint32_t tiles);

    ~DemoDocument();

    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    CViewEngine engine;
    std::unique_ptr<CWedDoc> doc;
    CBenchViewServices view;
    CQuietMessages messages;
    std::filesystem::path folder;
};
