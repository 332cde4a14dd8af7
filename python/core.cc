// The native module ordseqval._core: both checks of the C++ libraries, run with the
// interpreter's lock released, and their results built as the types of ordseqval._types.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ordval/ordval.h"
#include "seqval/seqval.h"

namespace py = pybind11;

namespace {

// The result types and the members of their kinds, looked up once when the module loads. Kept
// for the life of the process: releasing them after the interpreter has gone would crash.
struct result_types {
  py::object clause, line, entry, signature;
  std::vector<py::object> clause_kinds, line_kinds, signature_kinds;
};
result_types* types = nullptr;

// The members of the enumeration `kinds`, in the order of `values` (the C++ enumeration's).
std::vector<py::object> members(const py::object& kinds,
                                std::initializer_list<const char*> values) {
  std::vector<py::object> found;
  for (const char* value : values) found.push_back(kinds(value));
  return found;
}

// A new instance of the named tuple `type` holding `values`, made as tuple.__new__ makes it:
// fields are checked by the C++ types here, so no Python code runs per result.
py::object make(const py::object& type, std::initializer_list<py::object> values) {
  py::tuple fields(values.size());
  Py_ssize_t i = 0;
  for (const py::object& value : values) PyTuple_SET_ITEM(fields.ptr(), i++, value.inc_ref().ptr());
  py::tuple args(1);
  PyTuple_SET_ITEM(args.ptr(), 0, fields.release().ptr());
  PyObject* made =
      PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(type.ptr()), args.ptr(), nullptr);
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

// Texts are ASCII; any other byte comes back as the surrogate that encodes it again.
py::str text(std::string_view bytes) {
  PyObject* decoded =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

py::object number(std::size_t n) {
  PyObject* made = PyLong_FromSize_t(n);
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

// The input bytes of `argument`: a str's UTF-8 encoding or a bytes' own bytes. `owner` keeps
// them alive, unchanged, while the check runs without the lock.
std::string_view input(py::handle argument, const char* function, py::object& owner) {
  PyObject* object = argument.ptr();
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    // The str's own UTF-8 form, kept with it; a str that has none (it holds surrogates) is
    // encoded with them as the bytes they stand for.
    if (const char* data = PyUnicode_AsUTF8AndSize(object, &size)) {
      owner = py::reinterpret_borrow<py::object>(argument);
      return {data, static_cast<std::size_t>(size)};
    }
    PyErr_Clear();
    PyObject* encoded = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (encoded == nullptr) throw py::error_already_set();
    owner = py::reinterpret_steal<py::object>(encoded);
    object = encoded;
  } else if (PyBytes_Check(object)) {
    owner = py::reinterpret_borrow<py::object>(argument);
  } else {
    throw py::type_error(std::string(function) + "() argument must be str or bytes, not " +
                         Py_TYPE(object)->tp_name);
  }
  return {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
}

// The fatal results that mean the check ran out of memory.
bool out_of_memory(std::string_view fatal) { return fatal.ends_with(" Out_of_memory"); }

py::object check_clause(py::handle argument) {
  py::object owner;
  const std::string_view in = input(argument, "check_clause", owner);
  seqval::clause_result r;
  {
    py::gil_scoped_release unlocked;
    r = seqval::check_clause(in);
  }
  if (r.kind == seqval::clause_kind::fatal && out_of_memory(r.text)) throw std::bad_alloc();
  return make(types->clause, {types->clause_kinds.at(static_cast<std::size_t>(r.kind)),
                              text(r.text), number(r.consumed), number(r.offset), number(r.line),
                              number(r.column), text(r.reason)});
}

py::tuple names(const std::vector<std::string>& list) {
  py::tuple t(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) t[i] = text(list[i]);
  return t;
}

py::object check_signature(py::handle argument) {
  py::object owner;
  const std::string_view in = input(argument, "check_signature", owner);
  ordval::signature_result r;
  {
    py::gil_scoped_release unlocked;
    r = ordval::check_signature(in);
  }
  if (r.kind == ordval::signature_kind::fatal && out_of_memory(r.fatal)) throw std::bad_alloc();
  py::tuple lines(r.lines.size());
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const ordval::line_outcome& l = r.lines[i];
    lines[i] = make(types->line,
                    {py::int_(l.line_no), types->line_kinds.at(static_cast<std::size_t>(l.kind)),
                     number(l.column), text(l.message), text(l.reason), text(l.note)});
  }
  py::tuple table(r.table.size());
  for (std::size_t i = 0; i < r.table.size(); ++i) {
    const ordval::table_entry& e = r.table[i];
    table[i] = make(types->entry, {text(e.name), names(e.equivalents), names(e.lower)});
  }
  return make(types->signature,
              {types->signature_kinds.at(static_cast<std::size_t>(r.kind)), std::move(lines),
               std::move(table), text(r.fatal), text(r.reason), number(r.consumed)});
}

py::object version(py::handle) { return py::str(seqval::version()); }

// The module's functions are plain CPython functions of one argument: pybind11's dispatcher
// would cost as much again as a check of a small clause does. C++ exceptions end here, as
// Python's.
template <py::object (*function)(py::handle)>
PyObject* entry(PyObject*, PyObject* argument) {
  try {
    return function(argument).release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

// The docstrings begin with the signatures, in the form that inspect and help() read.
PyMethodDef functions[] = {
    {"check_clause", entry<check_clause>, METH_O,
     "check_clause($module, text, /)\n--\n\n"
     "Checks the clause at the start of `text` (str or bytes), as seqval does on its\n"
     "standard input, and returns a Clause. Only the first clause is read: `consumed`\n"
     "says how many bytes it took. Raises TypeError for any other argument and\n"
     "MemoryError when the check runs out of memory."},
    {"check_signature", entry<check_signature>, METH_O,
     "check_signature($module, text, /)\n--\n\n"
     "Checks the signature at the start of `text` (str or bytes), as ordval does on its\n"
     "standard input, up to the end line \"[]\", and returns a Signature. Raises\n"
     "TypeError for any other argument and MemoryError when the check runs out of\n"
     "memory."},
    {"version", entry<version>, METH_NOARGS,
     "version($module, /)\n--\n\n"
     "The version of the checks, the same as the programs' and the packages'."},
};

}  // namespace

PYBIND11_MODULE(_core, module) {
  const py::module_ results = py::module_::import("ordseqval._types");
  types = new result_types{
      results.attr("Clause"),
      results.attr("Line"),
      results.attr("Entry"),
      results.attr("Signature"),
      members(results.attr("ClauseKind"), {"accepted", "lexical_error", "syntax_error", "fatal"}),
      members(results.attr("LineKind"),
              {"accepted", "end", "lexical_error", "syntax_error", "not_minimal", "cycle"}),
      members(results.attr("SignatureKind"), {"accepted", "fatal"})};

  module.doc() = "The checks of ordval and seqval, over their C++ libraries.";
  for (PyMethodDef& function : functions) {
    PyObject* made = PyCFunction_NewEx(&function, module.ptr(), module.attr("__name__").ptr());
    if (made == nullptr) throw py::error_already_set();
    module.add_object(function.ml_name, py::reinterpret_steal<py::object>(made));
  }
}
