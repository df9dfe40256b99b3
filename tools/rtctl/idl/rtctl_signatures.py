# An omniidl back end that prints the operations of every interface in the
# IDL, with their types spelt out, for rtctl to call them by their declared
# types. Run as: omniidl -p DIR -b rtctl_signatures [-I DIR]... FILE.idl
#
# Output, one item a line, tokens separated by spaces (types in prefix form,
# so they need no brackets):
#   rtctl-signatures 1
#   interface REPO_ID SCOPED::NAME
#   op NAME ONEWAY(0|1) RESULT NPARAMS (DIR NAME TYPE)... NRAISES EXCEPT...
# TYPE is one of
#   void short ushort long ulong longlong ulonglong float double boolean char
#   octet string wstring
#   seq BOUND TYPE | array LENGTH TYPE
#   enum REPO_ID COUNT NAME...
#   struct REPO_ID NAME COUNT (FIELD TYPE)...
#   objref REPO_ID
#   unsupported WHAT        (rtctl refuses operations that use it)
# EXCEPT is: except REPO_ID NAME COUNT (FIELD TYPE)...
# Aliases are resolved to the types they name.

from omniidl import idlast, idltype, idlvisitor
import sys

_BASE = {
    idltype.tk_void: "void", idltype.tk_short: "short", idltype.tk_ushort: "ushort",
    idltype.tk_long: "long", idltype.tk_ulong: "ulong", idltype.tk_longlong: "longlong",
    idltype.tk_ulonglong: "ulonglong", idltype.tk_float: "float", idltype.tk_double: "double",
    idltype.tk_boolean: "boolean", idltype.tk_char: "char", idltype.tk_octet: "octet",
}


def _fields(members, seen):
    out = []
    for member in members:
        for declarator in member.declarators():
            field = type_text(member.memberType(), seen)
            for size in reversed(declarator.sizes()):
                field = "array %d %s" % (size, field)
            out.append("%s %s" % (declarator.identifier(), field))
    return out


def type_text(t, seen=()):
    kind = t.kind()
    if kind in _BASE:
        return _BASE[kind]
    if kind == idltype.tk_string:
        return "string"
    if kind == idltype.tk_wstring:
        return "wstring"
    if kind == idltype.tk_sequence:
        return "seq %d %s" % (t.bound(), type_text(t.seqType(), seen))
    if isinstance(t, idltype.Declared):
        decl = t.decl()
        if kind == idltype.tk_alias:
            inner = type_text(decl.alias().aliasType(), seen)
            for size in reversed(decl.sizes()):
                inner = "array %d %s" % (size, inner)
            return inner
        if kind == idltype.tk_enum:
            names = [e.identifier() for e in decl.enumerators()]
            return "enum %s %d %s" % (decl.repoId(), len(names), " ".join(names))
        if kind == idltype.tk_struct:
            if decl.repoId() in seen:
                return "unsupported recursive-struct"
            fields = _fields(decl.members(), seen + (decl.repoId(),))
            return ("struct %s %s %d %s" % (decl.repoId(), decl.identifier(), len(fields),
                                            " ".join(fields))).rstrip()
        if kind in (idltype.tk_objref, idltype.tk_abstract_interface):
            return "objref %s" % decl.repoId()
        return "unsupported %s" % type(decl).__name__.lower()
    return "unsupported kind-%d" % kind


def _exception_text(decl):
    fields = _fields(decl.members(), (decl.repoId(),))
    return ("except %s %s %d %s" % (decl.repoId(), decl.identifier(), len(fields),
                                    " ".join(fields))).rstrip()


def _operations(interface):
    for callable in interface.all_callables():
        if isinstance(callable, idlast.Operation):
            params = ["%s %s %s" % (p.dirtext().strip(), p.identifier(), type_text(p.paramType()))
                      for p in callable.parameters()]
            raises = [_exception_text(e) for e in callable.raises()]
            yield " ".join(["op", callable.identifier(), "1" if callable.oneway() else "0",
                            type_text(callable.returnType()), str(len(params))] + params +
                           [str(len(raises))] + raises)
        elif isinstance(callable, idlast.Attribute):
            attr_type = type_text(callable.attrType())
            for name in callable.identifiers():
                yield "op _get_%s 0 %s 0 0" % (name, attr_type)
                if not callable.readonly():
                    yield "op _set_%s 0 void 1 in value %s 0" % (name, attr_type)


class _Interfaces(idlvisitor.AstVisitor):
    def __init__(self, out):
        self.out = out

    def visitAST(self, node):
        for decl in node.declarations():
            decl.accept(self)

    def visitModule(self, node):
        for decl in node.definitions():
            decl.accept(self)

    def visitInterface(self, node):
        if node.local():
            return
        self.out.write("interface %s %s\n" % (node.repoId(), "::".join(node.scopedName())))
        for line in _operations(node):
            self.out.write(line + "\n")


def run(tree, args):
    sys.stdout.write("rtctl-signatures 1\n")
    tree.accept(_Interfaces(sys.stdout))
