// What the typed data ports need to know about a record type: its type name
// on the wire, and how a read record reaches the component's variable.
#ifndef RTM_DATAPORTRECORD_H
#define RTM_DATAPORTRECORD_H

#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <memory>
#include <string>

class cdrStream;

namespace RTC {

// One record held by an InPort; the typed port decodes into its own subclass.
class InPortRecord
{
public:
  virtual ~InPortRecord() = default;
  // Throws CORBA::MARSHAL when the bytes are not a record of the type.
  virtual void decode(cdrStream& in) = 0;
};

using RecordFactory = std::unique_ptr<InPortRecord> (*)();

// The repository id of the record type, e.g. "IDL:RTC/CameraImage:1.0".
template <class DataType>
std::string dataTypeName()
{
  CORBA::Any any;
  any <<= DataType();
  CORBA::TypeCode_var type = any.type();
  return type->id();
}

// Exchanges the storage of two sequences when both own it, so a large image
// moves without being copied; otherwise copies.
template <class Sequence>
void exchangeSequences(Sequence& a, Sequence& b)
{
  if (!a.release() || !b.release()) {
    Sequence copy(a);
    a = b;
    b = copy;
    return;
  }
  CORBA::ULong a_max = a.maximum(), a_length = a.length();
  CORBA::ULong b_max = b.maximum(), b_length = b.length();
  auto* a_buffer = a.get_buffer(true);
  auto* b_buffer = b.get_buffer(true);
  a.replace(b_max, b_length, b_buffer, true);
  b.replace(a_max, a_length, a_buffer, true);
}

// Gives `to` the contents of `from`; `from` is left with unspecified
// contents, to be overwritten by the next record decoded into it.
template <class DataType>
void takeRecordContents(DataType& from, DataType& to)
{
  to = from;
}

inline void takeRecordContents(CameraImage& from, CameraImage& to)
{
  to.tm = from.tm;
  to.width = from.width;
  to.height = from.height;
  to.bpp = from.bpp;
  to.format = from.format;
  to.fDiv = from.fDiv;
  exchangeSequences(from.pixels, to.pixels);
}

inline void takeRecordContents(MultiCameraImages& from, MultiCameraImages& to)
{
  to.tm = from.tm;
  exchangeSequences(from.images, to.images);
}

} // namespace RTC

#endif // RTM_DATAPORTRECORD_H
