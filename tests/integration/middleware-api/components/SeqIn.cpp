// -*- C++ -*-
#include "SeqIn.h"

#include <cwchar>

static const char* seqin_spec[] = {"implementation_id",
                                   "SeqIn",
                                   "type_name",
                                   "SeqIn",
                                   "description",
                                   "Prints every basic type",
                                   "version",
                                   "1.0",
                                   "vendor",
                                   "Skyplan stand-ins",
                                   "category",
                                   "example",
                                   "activity_type",
                                   "DataFlowComponent",
                                   "max_instance",
                                   "10",
                                   "language",
                                   "C++",
                                   "lang_type",
                                   "compile",
                                   "exec_cxt.periodic.rate",
                                   "100.0",
                                   ""};

SeqIn::SeqIn(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_shortIn("Short", m_short)
    , m_shortSeqIn("ShortSeq", m_shortSeq)
    , m_longIn("Long", m_long)
    , m_longSeqIn("LongSeq", m_longSeq)
    , m_ushortIn("UShort", m_ushort)
    , m_ushortSeqIn("UShortSeq", m_ushortSeq)
    , m_ulongIn("ULong", m_ulong)
    , m_ulongSeqIn("ULongSeq", m_ulongSeq)
    , m_floatIn("Float", m_float)
    , m_floatSeqIn("FloatSeq", m_floatSeq)
    , m_doubleIn("Double", m_double)
    , m_doubleSeqIn("DoubleSeq", m_doubleSeq)
    , m_charIn("Char", m_char)
    , m_charSeqIn("CharSeq", m_charSeq)
    , m_wcharIn("WChar", m_wchar)
    , m_wcharSeqIn("WCharSeq", m_wcharSeq)
    , m_booleanIn("Boolean", m_boolean)
    , m_booleanSeqIn("BooleanSeq", m_booleanSeq)
    , m_octetIn("Octet", m_octet)
    , m_octetSeqIn("OctetSeq", m_octetSeq)
    , m_stringIn("String", m_string)
    , m_stringSeqIn("StringSeq", m_stringSeq)
    , m_wstringIn("WString", m_wstring)
    , m_wstringSeqIn("WStringSeq", m_wstringSeq)
{ }

SeqIn::~SeqIn() { }

RTC::ReturnCode_t SeqIn::onInitialize()
{
    addInPort("Short", m_shortIn);
    addInPort("ShortSeq", m_shortSeqIn);
    addInPort("Long", m_longIn);
    addInPort("LongSeq", m_longSeqIn);
    addInPort("UShort", m_ushortIn);
    addInPort("UShortSeq", m_ushortSeqIn);
    addInPort("ULong", m_ulongIn);
    addInPort("ULongSeq", m_ulongSeqIn);
    addInPort("Float", m_floatIn);
    addInPort("FloatSeq", m_floatSeqIn);
    addInPort("Double", m_doubleIn);
    addInPort("DoubleSeq", m_doubleSeqIn);
    addInPort("Char", m_charIn);
    addInPort("CharSeq", m_charSeqIn);
    addInPort("WChar", m_wcharIn);
    addInPort("WCharSeq", m_wcharSeqIn);
    addInPort("Boolean", m_booleanIn);
    addInPort("BooleanSeq", m_booleanSeqIn);
    addInPort("Octet", m_octetIn);
    addInPort("OctetSeq", m_octetSeqIn);
    addInPort("String", m_stringIn);
    addInPort("StringSeq", m_stringSeqIn);
    addInPort("WString", m_wstringIn);
    addInPort("WStringSeq", m_wstringSeqIn);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SeqIn::onExecute(RTC::UniqueId ec_id)
{
    if (m_shortIn.isNew()) {
        m_shortIn.read();
        std::cout << "Short: " << m_short.data << std::endl;
    }
    if (m_shortSeqIn.isNew()) {
        m_shortSeqIn.read();
        std::cout << "ShortSeq:";
        for (CORBA::ULong i(0); i < m_shortSeq.data.length(); ++i) {
            std::cout << " " << m_shortSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_longIn.isNew()) {
        m_longIn.read();
        std::cout << "Long: " << m_long.data << std::endl;
    }
    if (m_longSeqIn.isNew()) {
        m_longSeqIn.read();
        std::cout << "LongSeq:";
        for (CORBA::ULong i(0); i < m_longSeq.data.length(); ++i) {
            std::cout << " " << m_longSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_ushortIn.isNew()) {
        m_ushortIn.read();
        std::cout << "UShort: " << m_ushort.data << std::endl;
    }
    if (m_ushortSeqIn.isNew()) {
        m_ushortSeqIn.read();
        std::cout << "UShortSeq:";
        for (CORBA::ULong i(0); i < m_ushortSeq.data.length(); ++i) {
            std::cout << " " << m_ushortSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_ulongIn.isNew()) {
        m_ulongIn.read();
        std::cout << "ULong: " << m_ulong.data << std::endl;
    }
    if (m_ulongSeqIn.isNew()) {
        m_ulongSeqIn.read();
        std::cout << "ULongSeq:";
        for (CORBA::ULong i(0); i < m_ulongSeq.data.length(); ++i) {
            std::cout << " " << m_ulongSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_floatIn.isNew()) {
        m_floatIn.read();
        std::cout << "Float: " << m_float.data << std::endl;
    }
    if (m_floatSeqIn.isNew()) {
        m_floatSeqIn.read();
        std::cout << "FloatSeq:";
        for (CORBA::ULong i(0); i < m_floatSeq.data.length(); ++i) {
            std::cout << " " << m_floatSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_doubleIn.isNew()) {
        m_doubleIn.read();
        std::cout << "Double: " << m_double.data << std::endl;
    }
    if (m_doubleSeqIn.isNew()) {
        m_doubleSeqIn.read();
        std::cout << "DoubleSeq:";
        for (CORBA::ULong i(0); i < m_doubleSeq.data.length(); ++i) {
            std::cout << " " << m_doubleSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_charIn.isNew()) {
        m_charIn.read();
        std::cout << "Char: " << m_char.data << std::endl;
    }
    if (m_charSeqIn.isNew()) {
        m_charSeqIn.read();
        std::cout << "CharSeq:";
        for (CORBA::ULong i(0); i < m_charSeq.data.length(); ++i) {
            std::cout << " " << m_charSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_wcharIn.isNew()) {
        m_wcharIn.read();
        std::cout << "WChar: " << (int)m_wchar.data << std::endl;
    }
    if (m_wcharSeqIn.isNew()) {
        m_wcharSeqIn.read();
        std::cout << "WCharSeq:";
        for (CORBA::ULong i(0); i < m_wcharSeq.data.length(); ++i) {
            std::cout << " " << (int)m_wcharSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_booleanIn.isNew()) {
        m_booleanIn.read();
        std::cout << "Boolean: " << (m_boolean.data ? "true" : "false") << std::endl;
    }
    if (m_booleanSeqIn.isNew()) {
        m_booleanSeqIn.read();
        std::cout << "BooleanSeq:";
        for (CORBA::ULong i(0); i < m_booleanSeq.data.length(); ++i) {
            std::cout << " " << (m_booleanSeq.data[i] ? "true" : "false");
        }
        std::cout << std::endl;
    }
    if (m_octetIn.isNew()) {
        m_octetIn.read();
        std::cout << "Octet: " << (int)m_octet.data << std::endl;
    }
    if (m_octetSeqIn.isNew()) {
        m_octetSeqIn.read();
        std::cout << "OctetSeq:";
        for (CORBA::ULong i(0); i < m_octetSeq.data.length(); ++i) {
            std::cout << " " << (int)m_octetSeq.data[i];
        }
        std::cout << std::endl;
    }
    if (m_stringIn.isNew()) {
        m_stringIn.read();
        std::cout << "String: " << m_string.data.in() << std::endl;
    }
    if (m_stringSeqIn.isNew()) {
        m_stringSeqIn.read();
        std::cout << "StringSeq:";
        for (CORBA::ULong i(0); i < m_stringSeq.data.length(); ++i) {
            std::cout << " " << m_stringSeq.data[i].in();
        }
        std::cout << std::endl;
    }
    if (m_wstringIn.isNew()) {
        m_wstringIn.read();
        std::cout << "WString: length "
                  << (m_wstring.data.in() ? std::wcslen(m_wstring.data.in()) : 0) << std::endl;
    }
    if (m_wstringSeqIn.isNew()) {
        m_wstringSeqIn.read();
        std::cout << "WStringSeq:";
        for (CORBA::ULong i(0); i < m_wstringSeq.data.length(); ++i) {
            std::cout << " length " << std::wcslen(m_wstringSeq.data[i].in());
        }
        std::cout << std::endl;
    }
    return RTC::RTC_OK;
}

extern "C" {
void SeqInInit(RTC::Manager* manager)
{
    coil::Properties profile(seqin_spec);
    manager->registerFactory(profile, RTC::Create<SeqIn>, RTC::Delete<SeqIn>);
}
};
