// The document's title as the frame shows it.  The document tells the sink
// whenever its title changes (CWedDoc::SetTitle).
#pragma once

#include <string>

class IWedTitleSink {
  public:
    virtual ~IWedTitleSink() = default;
    // The document's full title, UTF-8 ("Level1.vmp (Version: 0.68000)").
    virtual void OnTitleChanged(const std::string& title) = 0;
    // A level whose open waited for the engine has been opened, or has failed
    // to open (`path` in the engine's form).  Until then the document names no
    // file of its own.
    virtual void OnPendingOpenFinished(const std::string& path, bool opened)
    {
        (void)path;
        (void)opened;
    }
};
