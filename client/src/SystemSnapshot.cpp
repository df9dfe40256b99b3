#include <client/SystemSnapshot.h>

#include <sstream>

namespace client {

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool unescaped(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

std::string line(std::initializer_list<std::string> fields)
{
    std::string text;
    for (const auto& field : fields)
        text += (text.empty() ? "" : "\t") + escaped(field);
    return text + "\n";
}

} // namespace

std::string writeSnapshot(const SystemSnapshot& snapshot)
{
    std::string text =
        "# rtctl save: components (state, active configuration set and its values),\n"
        "# then connections with their properties. rtctl restore FILE rebuilds them.\n";
    for (const auto& component : snapshot.components) {
        text += line({"component", component.name, component.state, component.activeSet});
        for (const auto& value : component.values)
            text += line({"conf", component.name, value.first, value.second});
    }
    for (const auto& connection : snapshot.connections) {
        text += line({"connection", connection.name, connection.from, connection.to});
        for (const auto& property : connection.properties)
            text += line({"property", property.first, property.second});
    }
    return text;
}

bool readSnapshot(std::istream& in, SystemSnapshot& snapshot, std::string& problem)
{
    snapshot = SystemSnapshot{};
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(text);
        std::string raw;
        bool ok = true;
        while (std::getline(split, raw, '\t')) {
            std::string field;
            ok = ok && unescaped(raw, field);
            fields.push_back(field);
        }
        if (!text.empty() && text.back() == '\t')
            fields.push_back("");
        auto fail = [&](const std::string& what) {
            problem = std::to_string(number) + ": " + what;
            return false;
        };
        if (!ok)
            return fail("a backslash that is not \\\\, \\t, \\n or \\r");
        const std::string& kind = fields[0];
        if (kind == "component" && fields.size() == 4) {
            snapshot.components.push_back({fields[1], fields[2], fields[3], {}});
        } else if (kind == "conf" && fields.size() == 4) {
            if (snapshot.components.empty() || snapshot.components.back().name != fields[1])
                return fail("conf for " + fields[1] + " does not follow its component line");
            snapshot.components.back().values.emplace_back(fields[2], fields[3]);
        } else if (kind == "connection" && fields.size() == 4) {
            snapshot.connections.push_back({fields[1], fields[2], fields[3], {}});
        } else if (kind == "property" && fields.size() == 3) {
            if (snapshot.connections.empty())
                return fail("property before any connection line");
            snapshot.connections.back().properties.emplace_back(fields[1], fields[2]);
        } else {
            return fail(
                "expected component, conf, connection or property with their fields, got \"" +
                text + "\"");
        }
    }
    return true;
}

bool isRestorableProperty(const std::string& key)
{
    if (key.compare(0, 7, "status.") == 0)
        return false;
    auto ends_with = [&](const char* tail) {
        std::string t(tail);
        return key.size() >= t.size() && key.compare(key.size() - t.size(), t.size(), t) == 0;
    };
    // The InPort's and OutPort's references (dataport.corba_cdr.inport_ior,
    // ..._ref) and a CorbaPort's published interfaces ("port.TYPE.NAME")
    // belong to the objects of one run.
    if (key.compare(0, 9, "dataport.") == 0 && (ends_with("_ior") || ends_with("_ref")))
        return false;
    return key.compare(0, 5, "port.") != 0;
}

std::string portSpecFromProfileName(const std::string& profile_name)
{
    std::size_t dot = profile_name.find('.');
    if (dot == std::string::npos)
        return profile_name;
    return profile_name.substr(0, dot) + ":" + profile_name.substr(dot + 1);
}

} // namespace client
