// Whether a person is there to answer discctl's questions on standard input.
#pragma once

namespace vrx::cli {

// What the system reports about standard input.
struct InputFacts {
    bool console = false;          // Windows: GetConsoleMode accepts the handle; Linux: isatty
    bool characterDevice = false;  // Windows: GetFileType says FILE_TYPE_CHAR; Linux: S_ISCHR
};

// True only for a console (Windows) or a terminal (Linux): a person types there. The null
// device is a character device too, yet all it gives is end-of-input; a pipe or a file gives
// what a script wrote. Every question discctl asks goes by this.
constexpr bool PersonAnswers(InputFacts facts) { return facts.console && facts.characterDevice; }

// The facts of this process's standard input, as the C library's stdin reads it
// (standard_input_linux.cpp, standard_input_windows.cpp).
InputFacts StandardInputFacts();

}  // namespace vrx::cli
