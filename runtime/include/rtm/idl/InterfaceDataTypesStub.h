// The data types of InterfaceDataTypes.idl for client code, as the middleware's
// generated <idl>Stub.h headers offer them (the same declarations as
// InterfaceDataTypesSkel.h).
#ifndef RTM_IDL_INTERFACEDATATYPESSTUB_H
#define RTM_IDL_INTERFACEDATATYPESSTUB_H

#include "InterfaceDataTypes.hh"

#endif // RTM_IDL_INTERFACEDATATYPESSTUB_H
