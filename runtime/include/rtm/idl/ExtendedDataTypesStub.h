// The data types of ExtendedDataTypes.idl for client code, as the middleware's
// generated <idl>Stub.h headers offer them (the same declarations as
// ExtendedDataTypesSkel.h).
#ifndef RTM_IDL_EXTENDEDDATATYPESSTUB_H
#define RTM_IDL_EXTENDEDDATATYPESSTUB_H

#include "ExtendedDataTypes.hh"

#endif // RTM_IDL_EXTENDEDDATATYPESSTUB_H
