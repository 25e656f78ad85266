// The document's title as the frame shows it.  The document tells the sink
// whenever its title changes (CWedDoc::SetTitle).
#pragma once

#include <string>

class IWedTitleSink {
  public:
    virtual ~IWedTitleSink() = default;
    // The document's full title, UTF-8 ("Level1.vmp (Version: 0.68000)").
    virtual void OnTitleChanged(const std::string& title) = 0;
};
