// The recovery copy of a level: when the editor is ended from outside (a
// logout, a shutdown, kill) with unsaved changes, the level goes into a copy
// of its own, never over the level itself, and the settings file remembers
// it (section "Recovery", keys "Copy" and "Level"); the next start offers to
// open that copy.
//
// The copy of "/maps/duel.vmp" is "/maps/duel (recovered).vmp"; where that
// folder can't be written, and for a level never saved, the copy goes into
// the folder "Recovery" beside the settings file ("Untitled (recovered).vmp"
// for a level without a file).
#pragma once

#include <optional>
#include <string>
#include <vector>

class Win32Profile;

class CWedRecovery {
  public:
    static constexpr const char* kSection = "Recovery";
    static constexpr const char* kCopyKey = "Copy";
    static constexpr const char* kLevelKey = "Level";

    // The copy that was kept and the level it was made from (empty for a
    // level never saved).
    struct Copy {
        std::string copy;
        std::string level;
    };

    // The places to try for the copy of `level` (an absolute path, empty for
    // a level never saved), in order: beside the level, then in
    // `fallbackFolder`.  None of them is the level itself.
    static std::vector<std::string> CopyPathsFor(const std::string& level, const std::string& fallbackFolder);
    // The folder for copies that can't lie beside their level: "Recovery"
    // beside the settings file `settingsFile`; empty when it has none.
    static std::string FallbackFolderFor(const std::string& settingsFile);

    // Remembers the copy; 1 when the settings file was saved.
    static int Remember(Win32Profile& profile, const Copy& copy);
    // The copy to offer: the one remembered, while its file is there.
    static std::optional<Copy> Pending(Win32Profile& profile);
    // The copy was offered: it is not offered again.
    static void Forget(Win32Profile& profile);

    // The question the start asks about the copy.
    static std::string OfferText(const Copy& copy);
};
