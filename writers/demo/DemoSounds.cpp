// SFX.ZPK: one short sound per "Data_Sounds" row, stored in no folder (the
// archive is mounted without flat names and the rows give bare file names).
// The first is 16-bit PCM, the others MS ADPCM, as the game's sounds are.
#include "DemoArchives.h"

#include "DemoNames.h"
#include "WaveWriter.h"
#include "ZpkWriter.h"

#include <system_error>

namespace demo {

bool WriteSoundArchive(const std::filesystem::path& root)
{
    constexpr uint32_t kRate = 22050;
    zpk::ZpkWriter zpk;
    bool ok = true;
    bool first = true;
    for (const DemoSound& s : Sounds()) {
        const std::vector<int16_t> tone = wave::Tone(s.frequency, kRate, kRate / 2, 8000.0);
        wave::Bytes file =
            first ? wave::MakePcmWave(tone, 1, kRate, 16) : wave::MakeMsAdpcmWave(tone, 1, kRate, 512);
        ok = zpk.Add(s.fileName, std::move(file)) && ok;
        first = false;
    }
    std::error_code error;
    std::filesystem::create_directories(root / "Sound", error);
    return ok && zpk.Write(root / "Sound" / "SFX.ZPK");
}

} // namespace demo
