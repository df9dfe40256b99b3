#include "ServiceSignatures.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace rtctl {

namespace {

class Tokens {
public:
    explicit Tokens(const std::string& line)
    {
        std::istringstream in(line);
        std::string token;
        while (in >> token)
            m_tokens.push_back(token);
    }
    bool done() const { return m_next == m_tokens.size(); }
    const std::string& next()
    {
        if (done())
            throw std::runtime_error("line ends too soon");
        return m_tokens[m_next++];
    }
    std::uint32_t count()
    {
        const std::string& text = next();
        char* end = nullptr;
        errno = 0;
        unsigned long value = std::strtoul(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || value > 0xffffffffUL || text[0] == '-')
            throw std::runtime_error("\"" + text + "\" is not a count");
        return static_cast<std::uint32_t>(value);
    }

private:
    std::vector<std::string> m_tokens;
    std::size_t m_next = 0;
};

const std::map<std::string, TypeKind>& primitives()
{
    static const std::map<std::string, TypeKind> table = {
        {"void", TypeKind::Void},           {"short", TypeKind::Short},
        {"ushort", TypeKind::UShort},       {"long", TypeKind::Long},
        {"ulong", TypeKind::ULong},         {"longlong", TypeKind::LongLong},
        {"ulonglong", TypeKind::ULongLong}, {"float", TypeKind::Float},
        {"double", TypeKind::Double},       {"boolean", TypeKind::Boolean},
        {"char", TypeKind::Char},           {"octet", TypeKind::Octet},
        {"string", TypeKind::String},
    };
    return table;
}

// IDL nests only so deep; the limit keeps bad input from exhausting the stack.
constexpr int kMaxDepth = 32;

TypePtr readType(Tokens& tokens, int depth = 0)
{
    if (depth > kMaxDepth)
        throw std::runtime_error("types nested too deep");
    auto type = std::make_shared<TypeSpec>();
    const std::string word = tokens.next();
    auto primitive = primitives().find(word);
    if (primitive != primitives().end()) {
        type->kind = primitive->second;
    } else if (word == "seq" || word == "array") {
        type->kind = word == "seq" ? TypeKind::Sequence : TypeKind::Array;
        type->bound = tokens.count();
        type->element = readType(tokens, depth + 1);
    } else if (word == "enum") {
        type->kind = TypeKind::Enum;
        type->repoId = tokens.next();
        std::uint32_t n = tokens.count();
        for (std::uint32_t i = 0; i < n; ++i)
            type->enumerators.push_back(tokens.next());
    } else if (word == "struct" || word == "except") {
        type->kind = TypeKind::Struct;
        type->repoId = tokens.next();
        type->name = tokens.next();
        std::uint32_t n = tokens.count();
        for (std::uint32_t i = 0; i < n; ++i) {
            Field field;
            field.name = tokens.next();
            field.type = readType(tokens, depth + 1);
            type->fields.push_back(field);
        }
    } else if (word == "objref") {
        type->kind = TypeKind::ObjectRef;
        type->repoId = tokens.next();
    } else if (word == "unsupported" || word == "wstring") {
        type->kind = TypeKind::Unsupported;
        type->name = word == "wstring" ? "wstring" : tokens.next();
    } else {
        throw std::runtime_error("unknown type \"" + word + "\"");
    }
    return type;
}

Operation readOperation(Tokens& tokens)
{
    Operation op;
    op.name = tokens.next();
    op.oneway = tokens.next() == "1";
    op.result = readType(tokens);
    std::uint32_t n = tokens.count();
    for (std::uint32_t i = 0; i < n; ++i) {
        Parameter p;
        const std::string dir = tokens.next();
        if (dir == "in")
            p.direction = Direction::In;
        else if (dir == "out")
            p.direction = Direction::Out;
        else if (dir == "inout")
            p.direction = Direction::InOut;
        else
            throw std::runtime_error("unknown direction \"" + dir + "\"");
        p.name = tokens.next();
        p.type = readType(tokens);
        op.parameters.push_back(p);
    }
    std::uint32_t raises = tokens.count();
    for (std::uint32_t i = 0; i < raises; ++i)
        op.raises.push_back(readType(tokens));
    if (!tokens.done())
        throw std::runtime_error("unexpected text after the operation");
    return op;
}

std::string lastName(const std::string& scoped)
{
    std::size_t at = scoped.rfind("::");
    return at == std::string::npos ? scoped : scoped.substr(at + 2);
}

} // namespace

const Operation* Interface::find(const std::string& operation) const
{
    for (const Operation& op : operations)
        if (op.name == operation)
            return &op;
    return nullptr;
}

bool readSignatures(const std::string& text, std::vector<Interface>& out, std::string& problem)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false;
    std::vector<Interface> read;
    try {
        while (std::getline(in, line)) {
            ++number;
            Tokens tokens(line);
            if (tokens.done())
                continue;
            const std::string word = tokens.next();
            if (!header) {
                if (word != "rtctl-signatures" || tokens.next() != "1")
                    throw std::runtime_error("not rtctl signatures of version 1");
                header = true;
            } else if (word == "interface") {
                Interface itf;
                itf.repoId = tokens.next();
                itf.scopedName = tokens.next();
                read.push_back(itf);
            } else if (word == "op") {
                if (read.empty())
                    throw std::runtime_error("operation outside an interface");
                read.back().operations.push_back(readOperation(tokens));
            } else if (word == "rtctl-signatures") {
                // Several outputs one after the other.
                if (tokens.next() != "1")
                    throw std::runtime_error("not rtctl signatures of version 1");
            } else {
                throw std::runtime_error("unknown line \"" + word + "\"");
            }
        }
    } catch (const std::runtime_error& e) {
        problem = "line " + std::to_string(number) + ": " + e.what();
        return false;
    }
    if (!header) {
        problem = "no signatures";
        return false;
    }
    out.insert(out.end(), read.begin(), read.end());
    return true;
}

bool interfaceMatches(const Interface& itf, const std::string& type_name)
{
    return type_name == itf.repoId || type_name == itf.scopedName ||
        type_name == lastName(itf.scopedName);
}

} // namespace rtctl
