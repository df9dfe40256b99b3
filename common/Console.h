#pragma once
// The programs' console: every "[MESSEGE]" and "[ERROR MESSEGE]" line goes
// through one of these, so the prefixes are spelled once and each line
// reaches the stream whole and flushed (lines are the programs' log, read by
// people and by scripts).

#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

namespace skyplan {

class Console;

// One line being composed; written with its newline, and flushed, when the
// expression that made it ends.
class ConsoleLine {
public:
    ConsoleLine(Console& console, const char* prefix);
    ConsoleLine(ConsoleLine&&) = delete;
    ~ConsoleLine();

    template <typename T>
    ConsoleLine& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }

private:
    Console& m_console;
    std::ostringstream m_text;
};

class Console {
public:
    static constexpr const char* messagePrefix() { return "[MESSEGE]"; }
    static constexpr const char* errorPrefix() { return "[ERROR MESSEGE]"; }

    explicit Console(std::ostream& out)
        : m_out(out)
    { }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // console.error() << "Camera Open Error = " << i;
    ConsoleLine message() { return ConsoleLine(*this, messagePrefix()); }
    ConsoleLine error() { return ConsoleLine(*this, errorPrefix()); }
    // A line composed elsewhere with its prefix (see the prefix functions).
    void line(const std::string& text);

    // The stream itself, for the SDK wrapper's own "[debug]" lines.
    std::ostream& stream() { return m_out; }

private:
    std::ostream& m_out;
    std::mutex m_mutex; // whole lines even from two threads
};

// The process's console, on standard output.
Console& standardConsole();

} // namespace skyplan
