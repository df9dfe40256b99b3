#include "Console.h"

#include <iostream>

namespace skyplan {

ConsoleLine::ConsoleLine(Console& console, const char* prefix)
    : m_console(console)
{
    m_text << prefix;
}

ConsoleLine::~ConsoleLine()
{
    m_console.line(m_text.str());
}

void Console::line(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_out << text << '\n' << std::flush;
}

Console& standardConsole()
{
    static Console console(std::cout);
    return console;
}

} // namespace skyplan
