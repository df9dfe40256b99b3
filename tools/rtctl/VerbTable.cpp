#include "VerbTable.h"

namespace rtctl {

const char* const kVerbGroups[] = {"components",  "configuration", "services", "data ports",
                                   "connections", "system",        nullptr};

void VerbTable::add(Verb verb)
{
    for (auto& existing : m_verbs) {
        if (existing.name == verb.name) {
            existing = std::move(verb);
            return;
        }
    }
    m_verbs.push_back(std::move(verb));
}

const Verb* VerbTable::find(const std::string& name) const
{
    for (const auto& verb : m_verbs)
        if (verb.name == name)
            return &verb;
    return nullptr;
}

} // namespace rtctl
