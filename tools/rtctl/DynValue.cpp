#include "DynValue.h"

#include "Utf8.h"

namespace rtctl {

namespace {

CORBA::TypeCode_ptr primitiveCode(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Void:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_void);
    case TypeKind::Short:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_short);
    case TypeKind::UShort:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_ushort);
    case TypeKind::Long:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_long);
    case TypeKind::ULong:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_ulong);
    case TypeKind::LongLong:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_longlong);
    case TypeKind::ULongLong:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_ulonglong);
    case TypeKind::Float:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_float);
    case TypeKind::Double:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_double);
    case TypeKind::Boolean:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_boolean);
    case TypeKind::Char:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_char);
    case TypeKind::Octet:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_octet);
    case TypeKind::String:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_string);
    case TypeKind::WChar:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_wchar);
    case TypeKind::WString:
        return CORBA::TypeCode::_duplicate(CORBA::_tc_wstring);
    default:
        return CORBA::TypeCode::_nil();
    }
}

std::string lastName(const std::string& repo_id)
{
    std::size_t slash = repo_id.rfind('/');
    std::size_t colon = repo_id.rfind(':');
    std::size_t begin = slash == std::string::npos ? repo_id.find(':') : slash;
    if (begin == std::string::npos || colon == std::string::npos || colon <= begin)
        return repo_id;
    return repo_id.substr(begin + 1, colon - begin - 1);
}

// Wide text held as UTF-8 (checked) to and from the ORB's wide characters.
std::basic_string<CORBA::WChar> wideOf(const Json& value)
{
    std::u32string points;
    utf8CodePoints(value.get<std::string>(), points);
    return {points.begin(), points.end()};
}

std::string utf8Of(const CORBA::WChar* wide)
{
    std::u32string points;
    for (; *wide != 0; ++wide)
        points.push_back(static_cast<char32_t>(*wide));
    return utf8Text(points);
}

void fill(DynamicAny::DynAnyFactory_ptr factory, DynamicAny::DynAny_ptr dyn, const TypeSpec& type,
          const Json& value);

void fillComponents(DynamicAny::DynAnyFactory_ptr factory, DynamicAny::DynAny_ptr dyn,
                    const TypeSpec& element, const Json& list)
{
    for (CORBA::ULong i = 0; i < list.size(); ++i) {
        dyn->seek(static_cast<CORBA::Long>(i));
        DynamicAny::DynAny_var component = dyn->current_component();
        fill(factory, component, element, list[i]);
    }
}

void fill(DynamicAny::DynAnyFactory_ptr factory, DynamicAny::DynAny_ptr dyn, const TypeSpec& type,
          const Json& value)
{
    switch (type.kind) {
    case TypeKind::Short:
        dyn->insert_short(static_cast<CORBA::Short>(value.get<std::int64_t>()));
        return;
    case TypeKind::UShort:
        dyn->insert_ushort(static_cast<CORBA::UShort>(value.get<std::uint64_t>()));
        return;
    case TypeKind::Long:
        dyn->insert_long(static_cast<CORBA::Long>(value.get<std::int64_t>()));
        return;
    case TypeKind::ULong:
        dyn->insert_ulong(static_cast<CORBA::ULong>(value.get<std::uint64_t>()));
        return;
    case TypeKind::LongLong:
        dyn->insert_longlong(static_cast<CORBA::LongLong>(value.get<std::int64_t>()));
        return;
    case TypeKind::ULongLong:
        dyn->insert_ulonglong(static_cast<CORBA::ULongLong>(value.get<std::uint64_t>()));
        return;
    case TypeKind::Float:
        dyn->insert_float(static_cast<CORBA::Float>(value.get<double>()));
        return;
    case TypeKind::Double:
        dyn->insert_double(value.get<double>());
        return;
    case TypeKind::Boolean:
        dyn->insert_boolean(value.get<bool>());
        return;
    case TypeKind::Char:
        dyn->insert_char(value.get<std::string>()[0]);
        return;
    case TypeKind::Octet:
        dyn->insert_octet(static_cast<CORBA::Octet>(value.get<std::uint64_t>()));
        return;
    case TypeKind::String:
        dyn->insert_string(value.get<std::string>().c_str());
        return;
    case TypeKind::WChar:
        dyn->insert_wchar(wideOf(value).at(0));
        return;
    case TypeKind::WString:
        dyn->insert_wstring(wideOf(value).c_str());
        return;
    case TypeKind::Enum: {
        DynamicAny::DynEnum_var e = DynamicAny::DynEnum::_narrow(dyn);
        e->set_as_string(value.get<std::string>().c_str());
        return;
    }
    case TypeKind::Sequence: {
        DynamicAny::DynSequence_var seq = DynamicAny::DynSequence::_narrow(dyn);
        seq->set_length(static_cast<CORBA::ULong>(value.size()));
        fillComponents(factory, seq, *type.element, value);
        return;
    }
    case TypeKind::Array:
        fillComponents(factory, dyn, *type.element, value);
        return;
    case TypeKind::Struct:
        for (CORBA::ULong i = 0; i < type.fields.size(); ++i) {
            dyn->seek(static_cast<CORBA::Long>(i));
            DynamicAny::DynAny_var component = dyn->current_component();
            fill(factory, component, *type.fields[i].type, value.at(type.fields[i].name));
        }
        return;
    default:
        throw ValueError("rtctl cannot convert values of " + typeName(type));
    }
}

Json read(const TypeSpec& type, DynamicAny::DynAny_ptr dyn);

Json readComponents(const TypeSpec& element, DynamicAny::DynAny_ptr dyn, CORBA::ULong count)
{
    Json list = Json::array();
    for (CORBA::ULong i = 0; i < count; ++i) {
        dyn->seek(static_cast<CORBA::Long>(i));
        DynamicAny::DynAny_var component = dyn->current_component();
        list.push_back(read(element, component));
    }
    return list;
}

Json read(const TypeSpec& type, DynamicAny::DynAny_ptr dyn)
{
    switch (type.kind) {
    case TypeKind::Void:
        return nullptr;
    case TypeKind::Short:
        return dyn->get_short();
    case TypeKind::UShort:
        return dyn->get_ushort();
    case TypeKind::Long:
        return dyn->get_long();
    case TypeKind::ULong:
        return dyn->get_ulong();
    case TypeKind::LongLong:
        return static_cast<std::int64_t>(dyn->get_longlong());
    case TypeKind::ULongLong:
        return static_cast<std::uint64_t>(dyn->get_ulonglong());
    case TypeKind::Float:
        return static_cast<double>(dyn->get_float());
    case TypeKind::Double:
        return dyn->get_double();
    case TypeKind::Boolean:
        return static_cast<bool>(dyn->get_boolean());
    case TypeKind::Char:
        return std::string(1, dyn->get_char());
    case TypeKind::Octet:
        return dyn->get_octet();
    case TypeKind::String: {
        CORBA::String_var text = dyn->get_string();
        return std::string(text.in());
    }
    case TypeKind::WChar: {
        const CORBA::WChar wide[] = {dyn->get_wchar(), 0};
        // U+0000 is a wchar like any other; it would end the text.
        return wide[0] == 0 ? std::string(1, '\0') : utf8Of(wide);
    }
    case TypeKind::WString: {
        CORBA::WString_var text = dyn->get_wstring();
        return utf8Of(text.in());
    }
    case TypeKind::Enum: {
        DynamicAny::DynEnum_var e = DynamicAny::DynEnum::_narrow(dyn);
        CORBA::String_var name = e->get_as_string();
        return std::string(name.in());
    }
    case TypeKind::Sequence: {
        DynamicAny::DynSequence_var seq = DynamicAny::DynSequence::_narrow(dyn);
        if (type.element->kind == TypeKind::Octet) {
            // Octet sequences (pixels) in one piece, not one DynAny each.
            CORBA::OctetSeq_var octets = dyn->get_octet_seq();
            Json list = Json::array();
            for (CORBA::ULong i = 0; i < octets->length(); ++i)
                list.push_back(octets[i]);
            return list;
        }
        return readComponents(*type.element, seq, seq->get_length());
    }
    case TypeKind::Array:
        return readComponents(*type.element, dyn, type.bound);
    case TypeKind::Struct: {
        Json object = Json::object();
        for (CORBA::ULong i = 0; i < type.fields.size(); ++i) {
            dyn->seek(static_cast<CORBA::Long>(i));
            DynamicAny::DynAny_var component = dyn->current_component();
            object[type.fields[i].name] = read(*type.fields[i].type, component);
        }
        return object;
    }
    default:
        throw ValueError("rtctl cannot show values of " + typeName(type));
    }
}

} // namespace

CORBA::TypeCode_ptr toTypeCode(CORBA::ORB_ptr orb, const TypeSpec& type)
{
    switch (type.kind) {
    case TypeKind::Sequence: {
        CORBA::TypeCode_var element = toTypeCode(orb, *type.element);
        return orb->create_sequence_tc(type.bound, element);
    }
    case TypeKind::Array: {
        CORBA::TypeCode_var element = toTypeCode(orb, *type.element);
        return orb->create_array_tc(type.bound, element);
    }
    case TypeKind::Enum: {
        CORBA::EnumMemberSeq members;
        members.length(static_cast<CORBA::ULong>(type.enumerators.size()));
        for (CORBA::ULong i = 0; i < members.length(); ++i)
            members[i] = type.enumerators[i].c_str();
        return orb->create_enum_tc(type.repoId.c_str(), lastName(type.repoId).c_str(), members);
    }
    case TypeKind::Struct: {
        CORBA::StructMemberSeq members;
        members.length(static_cast<CORBA::ULong>(type.fields.size()));
        for (CORBA::ULong i = 0; i < members.length(); ++i) {
            members[i].name = type.fields[i].name.c_str();
            members[i].type = toTypeCode(orb, *type.fields[i].type);
        }
        return orb->create_struct_tc(type.repoId.c_str(), type.name.c_str(), members);
    }
    case TypeKind::ObjectRef:
        return orb->create_interface_tc(type.repoId.c_str(), lastName(type.repoId).c_str());
    case TypeKind::Unsupported:
        throw ValueError("rtctl cannot convert values of " + type.name);
    default:
        return primitiveCode(type.kind);
    }
}

TypePtr fromTypeCode(CORBA::TypeCode_ptr tc)
{
    auto type = std::make_shared<TypeSpec>();
    switch (tc->kind()) {
    case CORBA::tk_void:
        type->kind = TypeKind::Void;
        break;
    case CORBA::tk_short:
        type->kind = TypeKind::Short;
        break;
    case CORBA::tk_ushort:
        type->kind = TypeKind::UShort;
        break;
    case CORBA::tk_long:
        type->kind = TypeKind::Long;
        break;
    case CORBA::tk_ulong:
        type->kind = TypeKind::ULong;
        break;
    case CORBA::tk_longlong:
        type->kind = TypeKind::LongLong;
        break;
    case CORBA::tk_ulonglong:
        type->kind = TypeKind::ULongLong;
        break;
    case CORBA::tk_float:
        type->kind = TypeKind::Float;
        break;
    case CORBA::tk_double:
        type->kind = TypeKind::Double;
        break;
    case CORBA::tk_boolean:
        type->kind = TypeKind::Boolean;
        break;
    case CORBA::tk_char:
        type->kind = TypeKind::Char;
        break;
    case CORBA::tk_octet:
        type->kind = TypeKind::Octet;
        break;
    case CORBA::tk_string:
        type->kind = TypeKind::String;
        break;
    case CORBA::tk_wchar:
        type->kind = TypeKind::WChar;
        break;
    case CORBA::tk_wstring:
        type->kind = TypeKind::WString;
        break;
    case CORBA::tk_alias: {
        CORBA::TypeCode_var content = tc->content_type();
        return fromTypeCode(content);
    }
    case CORBA::tk_sequence:
    case CORBA::tk_array: {
        type->kind = tc->kind() == CORBA::tk_sequence ? TypeKind::Sequence : TypeKind::Array;
        type->bound = tc->length();
        CORBA::TypeCode_var content = tc->content_type();
        type->element = fromTypeCode(content);
        break;
    }
    case CORBA::tk_enum:
        type->kind = TypeKind::Enum;
        type->repoId = tc->id();
        for (CORBA::ULong i = 0; i < tc->member_count(); ++i)
            type->enumerators.push_back(tc->member_name(i));
        break;
    case CORBA::tk_struct:
    case CORBA::tk_except:
        type->kind = TypeKind::Struct;
        type->repoId = tc->id();
        type->name = tc->name();
        for (CORBA::ULong i = 0; i < tc->member_count(); ++i) {
            CORBA::TypeCode_var member = tc->member_type(i);
            type->fields.push_back({tc->member_name(i), fromTypeCode(member)});
        }
        break;
    case CORBA::tk_objref:
        type->kind = TypeKind::ObjectRef;
        type->repoId = tc->id();
        break;
    default:
        type->kind = TypeKind::Unsupported;
        type->name = "a type of kind " + std::to_string(static_cast<int>(tc->kind()));
        break;
    }
    return type;
}

DynamicAny::DynAnyFactory_ptr dynAnyFactory(CORBA::ORB_ptr orb)
{
    CORBA::Object_var object = orb->resolve_initial_references("DynAnyFactory");
    return DynamicAny::DynAnyFactory::_narrow(object);
}

CORBA::Any* toAny(DynamicAny::DynAnyFactory_ptr factory, CORBA::TypeCode_ptr tc,
                  const TypeSpec& type, const Json& value)
{
    DynamicAny::DynAny_var dyn = factory->create_dyn_any_from_type_code(tc);
    fill(factory, dyn, type, value);
    CORBA::Any* any = dyn->to_any();
    dyn->destroy();
    return any;
}

Json fromAny(DynamicAny::DynAnyFactory_ptr factory, const TypeSpec& type, const CORBA::Any& any)
{
    if (type.kind == TypeKind::Void)
        return nullptr;
    DynamicAny::DynAny_var dyn = factory->create_dyn_any(any);
    Json value = read(type, dyn);
    dyn->destroy();
    return value;
}

} // namespace rtctl
