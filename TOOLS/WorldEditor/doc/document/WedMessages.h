// Message boxes of the document: it asks through a sink and gets the button the
// user chose.  The editor shows real boxes; tests record them.  Without a sink
// every box answers as if its default (first) button were pressed, after
// writing the text to the engine's message-box hook.
#pragma once

#include <cstdint>
#include <string>

enum class WedButtons : uint32_t {
    kOK = 0,
    kOKCancel = 1,
    kYesNoCancel = 3,
    kYesNo = 4,
};

enum class WedIcon : uint32_t {
    kNone = 0,
    kError = 0x10,
    kQuestion = 0x20,
    kWarning = 0x30,
    kInformation = 0x40,
};

enum class WedAnswer : int32_t {
    kOK = 1,
    kCancel = 2,
    kYes = 6,
    kNo = 7,
};

struct WedMessage {
    uint32_t stringId = 0; // the string-table id the text came from; 0 for a literal text
    std::string text;      // UTF-8, already looked up and formatted
    WedButtons buttons = WedButtons::kOK;
    WedIcon icon = WedIcon::kNone;
    std::string caption; // empty: the program's name
};

class IWedMessageSink {
  public:
    virtual ~IWedMessageSink() = default;
    virtual WedAnswer ShowMessage(const WedMessage& message) = 0;
};

// The answer of a box nobody sees: OK, or Yes.
WedAnswer Wed_DefaultAnswer(WedButtons buttons);
