// The read-error counters (vendor buffer 0xF5) from any answer and transfer length: the
// numbers (none from an answer shorter than them), the grade and its word, the indicator's
// cells and the time code.
#include <string>

#include "command/quality.h"
#include "fuzz/fuzzed_drive.h"
#include "pages/page_logic.h"

namespace {

// The grade table of the Status page: bound of the error rate, word and its string id.
struct Row {
    double bound;  // the rate is below it; the last row has none
    unsigned wordId;
    const char* word;
};
constexpr Row kRows[] = {
    {0, 166, "Perfect"},         {0.000125, 167, "Better"},   {0.00025, 168, "Good"},
    {0.000525, 169, "Not Good"}, {0.001155, 169, "Not Good"}, {0.0026565, 169, "Not Good"},
    {0.0079695, 170, "Bad"},     {0.031878, 170, "Bad"},      {0, 171, "Fatal"},
};

unsigned ExpectedGrade(std::uint32_t errors, std::uint32_t sectors) {
    if (sectors == 0 || errors == 0) return 0;
    const double rate = static_cast<double>(errors) / static_cast<double>(sectors);
    for (unsigned grade = 1; grade <= 7; ++grade)
        if (rate < kRows[grade].bound) return grade;
    return 8;
}

// The indicator's bands: grades 0 to 2 green, 3 to 5 yellow, 6 to 8 red (COLORREF 0x00BBGGRR;
// edge and middle as red, green, blue of 16 bits).
struct Band {
    std::uint32_t colour;
    std::uint16_t edge[3], middle[3];
};
constexpr Band kBands[] = {
    {0x00FF00, {0x0000, 0xFF00, 0x0000}, {0x8000, 0xFF00, 0x8000}},
    {0x00FFFF, {0xFF00, 0xFF00, 0x0000}, {0xFF00, 0x8000, 0x8000}},
    {0x0000FF, {0xFF00, 0x0000, 0x0000}, {0xFF00, 0x8000, 0x8000}},
};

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
    // True only for a GOOD answer with the three counters whole; anything else reads as zeros.
    FUZZ_CHECK(ReadErrorCounters(counters) == drive.Whole(kErrorCounterBytesRead));
    const std::vector<std::uint8_t> block = drive.Decoded(256, kErrorCounterBytesRead);
    FUZZ_CHECK(counters.errorCount == Get32(&block[0]));
    FUZZ_CHECK(counters.transferredSectors == Get32(&block[4]));
    FUZZ_CHECK(counters.lastSectorTime == Get32(&block[8]));

    // The grade: the first row whose bound the error rate is below, 8 past the last; 0 without
    // sectors or errors.
    const QualityGrade grade = ComputeQualityGrade(counters);
    FUZZ_CHECK(grade == ExpectedGrade(counters.errorCount, counters.transferredSectors));
    const Row& row = kRows[grade];
    FUZZ_CHECK(std::string(GradeWordText(WordOfGrade(grade))) == row.word);
    FUZZ_CHECK(pages::GradeWordId(grade) == row.wordId);
    FUZZ_CHECK(pages::LitCells(grade) == grade);
    // The bar in the colour of the grade's band, with its edge and middle colours.
    const pages::IndicatorBand band = pages::BandOf(grade);
    const Band& want = kBands[grade <= 2 ? 0 : grade <= 5 ? 1 : 2];
    FUZZ_CHECK(band.colour == want.colour);
    FUZZ_CHECK(band.edge.red == want.edge[0] && band.edge.green == want.edge[1] && band.edge.blue == want.edge[2]);
    FUZZ_CHECK(band.middle.red == want.middle[0] && band.middle.green == want.middle[1] &&
               band.middle.blue == want.middle[2]);

    // The time code says exactly the time the drive reported.
    FUZZ_CHECK(FramesOf(FormatTimeCode(counters.lastSectorTime)) == counters.lastSectorTime);
}
