// The read-error counters (vendor buffer 0xF5) from any answer and transfer length: the
// numbers, the grade and its word, the indicator's cells and the time code.
#include <string>

#include "command/quality.h"
#include "fuzz/fuzzed_drive.h"
#include "pages/page_logic.h"

namespace {

// "M...:SS:FF" back into frames; checks the form on the way.
std::uint64_t FramesOf(const std::string& text) {
    const std::size_t first = text.find(':'), second = text.rfind(':');
    FUZZ_CHECK(first != std::string::npos && second == first + 3 && second + 3 == text.size());
    FUZZ_CHECK(first >= 2 && text.find_first_not_of("0123456789:") == std::string::npos);
    const std::uint64_t minutes = std::stoull(text.substr(0, first));
    const unsigned seconds = std::stoul(text.substr(first + 1, 2)), frames = std::stoul(text.substr(second + 1));
    FUZZ_CHECK(seconds < 60 && frames < 75);
    return minutes * 4500 + seconds * 75 + frames;
}

}  // namespace

void vrx::fuzz::FuzzDrive(Input&, FuzzedDrive& drive) {
    ErrorCounters counters;
    FUZZ_CHECK(ReadErrorCounters(counters));  // whatever happened
    const std::vector<std::uint8_t> block = drive.Buffer(256);
    FUZZ_CHECK(counters.errorCount == Get32(&block[0]));
    FUZZ_CHECK(counters.transferredSectors == Get32(&block[4]));
    FUZZ_CHECK(counters.lastSectorTime == Get32(&block[8]));

    const QualityGrade grade = ComputeQualityGrade(counters);
    FUZZ_CHECK(grade <= 8);
    if (counters.errorCount == 0 || counters.transferredSectors == 0) FUZZ_CHECK(grade == 0);
    else FUZZ_CHECK(grade >= 1);
    if (counters.errorCount >= counters.transferredSectors && counters.transferredSectors) FUZZ_CHECK(grade == 8);
    FUZZ_CHECK(GradeWord(grade) != nullptr && GradeWordId(grade) >= 166 && GradeWordId(grade) <= 171);
    FUZZ_CHECK(pages::LitCells(grade) == grade);
    const pages::IndicatorBand band = pages::BandOf(grade);
    FUZZ_CHECK(band.colour == 0x00FF00 || band.colour == 0x00FFFF || band.colour == 0x0000FF);

    // The time code says exactly the time the drive reported.
    FUZZ_CHECK(FramesOf(FormatTimeCode(counters.lastSectorTime)) == counters.lastSectorTime);
}
