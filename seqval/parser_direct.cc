#include "parser_direct.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "parser_clause.h"

// How this parser keeps step with the generated one (parser_clause.yy):
// - Both detect a token the grammar does not admit on that token, before asking for another: an
//   LR parser never shifts a token that cannot continue the clause, and this parser checks each
//   token against what may follow the clause so far before it asks for the next.
// - The generated parser reduces without a lookahead only in states whose sole action is one
//   reduction. The context checks sit on two kinds of reductions: an Hterms constraint (a state
//   of its own after its last token, so checked before the next token is read) and a pair of an
//   infix chain (reduced from the end of the chain once the token after its last operand is
//   read, so checked after that token). The functions below check at the same two points.
// - Every other difference between the two, reductions made before an error is found or the
//   order of checks that fail together, ends the same way: Parse_error after the same tokens.

namespace seqval {

namespace {

constexpr std::size_t kTextBlock = std::size_t{1} << 20;

}  // namespace

void Clause_text::append_across(std::string_view bytes) {
  while (!bytes.empty()) {
    if (cur_ == end_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
      cur_ = blocks_.back().get();
      end_ = cur_ + kTextBlock;
    }
    const std::size_t room = static_cast<std::size_t>(end_ - cur_);
    const std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(cur_, bytes.data(), n);
    cur_ += n;
    bytes.remove_prefix(n);
  }
}

void Clause_text::append_variable(std::uint64_t number) {
  char digits[21];
  char* const end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  *--p = 'x';
  append({p, static_cast<std::size_t>(end - p)});
}

void Clause_text::write(const Sink& sink) const {
  if (leading_arrow_) sink("=> ");
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const char* const begin = blocks_[i].get();
    const std::size_t n = i + 1 < blocks_.size() ? kTextBlock : static_cast<std::size_t>(cur_ - begin);
    if (n != 0) sink({begin, n});
  }
}

namespace {

using K = token_kind;

// Where an operand stands: the first operand of a term or one after an infix operator of its
// chain, the first operand inside a parenthesis opened where an operand begins, or one after an
// infix operator inside it.
enum Role : std::uint8_t { kTermFirst, kTermChain, kGroupFirst, kGroupChain };

// What an operand is built on, after its prefix operators: a lone INT, VAR or OP, an application
// OP(...), a parenthesised chain, or a parenthesised prefix application (which a postfix
// operator must follow).
enum Core : std::uint8_t { kSimple, kName, kApplication, kGroup, kGroupPrefix };

// The state of the operand being parsed and of the chain it belongs to, saved across a
// parenthesis. `chain_op` is the first byte of the chain's first operator (0 before one): the
// operators' texts differ in their first bytes, the arrow " -> " being the one starting with a
// space. `mixed` records operators that differ; the check fails only when the chain ends.
struct Operand_state {
  Role role = kTermFirst;
  bool prefixed = false;
  bool mixed = false;
  char chain_op = 0;
};

class Direct_parser {
 public:
  Direct_parser(scan_buffer& buf, Clause_text& text) : buf_(buf), text_(text) {}

  void clause();

 private:
  void next() { tok_ = token_cl(buf_); }
  [[noreturn]] static void reject() { throw Parse_error(); }
  void expect(K kind) const {
    if (tok_.kind != kind) reject();
  }

  // A term starting at the current token, leaving the token after it current. Returns whether
  // the term is a lone OP or OP(...), which can stand as an atom by itself.
  bool term();
  void atom();
  void atom_list();
  void constraint();
  // The Hterms constraint, from HTERMS to its last token, which stays current.
  void hterms();
  // The symbol of an Hterms(term,symbol), appended and kept in `symbol`; reads the next token.
  void symbol(std::string& symbol);
  // " >>= {", atoms, "}" after the atom of a constraint; reads the token after the brace.
  void atoms_in_braces();

  scan_buffer& buf_;
  Clause_text& text_;
  clause_token tok_;
  Var_table vars_;
  std::vector<Operand_state> open_;  // one entry per open parenthesis inside terms
};

bool Direct_parser::term() {
  const std::size_t base = open_.size();
  Operand_state s;
  for (;;) {
    // An operand begins: its prefix operators, then its core. An opening parenthesis saves the
    // operand's state and starts the operand inside it.
    Core core;
    switch (tok_.kind) {
      case K::OP_F_PREINF:
      case K::OP_F_PRE:
        text_.append(tok_.text);
        s.prefixed = true;
        next();
        continue;
      case K::INT:
        text_.append(tok_.text);
        core = kSimple;
        next();
        break;
      case K::VAR:
        text_.append_variable(vars_.find_or_add(tok_.text));
        core = kSimple;
        next();
        break;
      case K::OP:
        text_.append(tok_.text);
        next();
        if (tok_.kind == K::L_PAR) {
          text_.append("(");
          open_.push_back(s);
          s = Operand_state{kTermFirst};
          next();
          continue;
        }
        core = kName;
        break;
      case K::L_PAR:
        text_.append("(");
        open_.push_back(s);
        s = Operand_state{kGroupFirst};
        next();
        continue;
      default:
        reject();
    }
    // The core is complete and the token after it is current. Postfix operators follow; then an
    // infix operator continues the chain, and anything else ends the operand and its chain,
    // which may close a parenthesis and so complete the core of the operand around it.
    for (;;) {
      if (core == kGroupPrefix && tok_.kind != K::OP_F_POS) reject();
      bool postfixed = false;
      while (tok_.kind == K::OP_F_POS) {
        text_.append(tok_.text);
        postfixed = true;
        next();
      }
      if (tok_.kind == K::OP_F_INF || tok_.kind == K::OP_F_PREINF) {
        const char op = tok_.text[0];
        if (s.chain_op == 0) {
          s.chain_op = op;
        } else if (op != s.chain_op) {
          s.mixed = true;
        }
        text_.append(tok_.text);
        if (s.role == kTermFirst) s.role = kTermChain;
        if (s.role == kGroupFirst) s.role = kGroupChain;
        s.prefixed = false;
        next();
        break;
      }
      const bool bare = !s.prefixed && !postfixed;
      switch (s.role) {
        case kTermFirst:
          // A parenthesised chain is an operand, never a whole term.
          if (core == kGroup && bare) reject();
          [[fallthrough]];
        case kTermChain:
          if (s.mixed) reject();
          if (open_.size() == base)
            return s.role == kTermFirst && bare && (core == kName || core == kApplication);
          if (tok_.kind == K::COMMA) {
            text_.append(",");
            s = Operand_state{kTermFirst};
            next();
            goto operand;
          }
          expect(K::R_PAR);
          core = kApplication;
          break;
        case kGroupFirst:
          // Without an infix operator the parenthesis holds a prefix application.
          if (!s.prefixed) reject();
          expect(K::R_PAR);
          core = kGroupPrefix;
          break;
        case kGroupChain:
          if (s.mixed) reject();
          expect(K::R_PAR);
          core = kGroup;
          break;
      }
      text_.append(")");
      s = open_.back();
      open_.pop_back();
      next();
    }
  operand:;
  }
}

void Direct_parser::atom() {
  const bool alone = term();
  if (tok_.kind == K::OP_EQ) {
    text_.append(" = ");
    next();
    term();
  } else if (!alone) {
    reject();
  }
}

void Direct_parser::atom_list() {
  for (;;) {
    atom();
    if (tok_.kind != K::COMMA) return;
    text_.append(", ");
    next();
  }
}

void Direct_parser::atoms_in_braces() {
  text_.append(" >>= { ");
  next();
  expect(K::L_BRA);
  next();
  atom_list();
  expect(K::R_BRA);
  text_.append(" }");
  next();
}

void Direct_parser::symbol(std::string& symbol) {
  switch (tok_.kind) {
    case K::OP_EQ:
      symbol = "=";
      break;
    case K::INT:
    case K::OP:
    case K::OP_F_INF:
    case K::OP_F_PREINF:
    case K::OP_F_PRE:
    case K::OP_F_POS:
      symbol = tok_.text;
      break;
    default:
      reject();
  }
  text_.append(symbol);
  next();
}

void Direct_parser::hterms() {
  std::string first, second;
  K middle = K::EOL;
  for (int side = 0; side < 2; ++side) {
    if (side == 1) {
      expect(K::HTERMS);
    }
    text_.append("Hterms(");
    next();
    expect(K::L_PAR);
    next();
    term();
    expect(K::COMMA);
    text_.append(",");
    next();
    symbol(side == 0 ? first : second);
    expect(K::R_PAR);
    text_.append(")");
    if (side == 0) {
      next();
      middle = tok_.kind;
      if (middle == K::OP_INTER) {
        text_.append(" /\\ ");
      } else if (middle == K::OP_NIN) {
        text_.append(" <>> ");
      } else {
        reject();
      }
      next();
    }
  }
  if (middle == K::OP_INTER) {
    next();
    if (tok_.kind == K::OP_EQ) {
      text_.append(" = ");
    } else if (tok_.kind == K::OP_NEQ) {
      text_.append(" <> ");
    } else {
      reject();
    }
    next();
    expect(K::INT);
    if (tok_.text != "0") reject();
    text_.append("0");
  }
  // The constraint is complete without a look at the next token, so its checks come first.
  if (first != second) reject();
}

void Direct_parser::constraint() {
  if (tok_.kind == K::HTERMS) {
    hterms();
    next();
    return;
  }
  const bool alone = term();
  switch (tok_.kind) {
    case K::OP_EQU:
      text_.append(" == ");
      next();
      term();
      return;
    case K::OP_GT:
      text_.append(" >> { ");
      next();
      expect(K::L_BRA);
      next();
      for (;;) {
        term();
        if (tok_.kind != K::COMMA) break;
        text_.append(",");
        next();
      }
      expect(K::R_BRA);
      text_.append(" }");
      next();
      return;
    case K::OP_EQ:
      text_.append(" = ");
      next();
      term();
      expect(K::OP_GEQ);
      atoms_in_braces();
      return;
    case K::OP_GEQ:
      if (!alone) reject();
      atoms_in_braces();
      return;
    default:
      reject();
  }
}

void Direct_parser::clause() {
  next();
  if (tok_.kind == K::IMPL) {
    text_.append("=> ");
    next();
    atom_list();
  } else {
    atom_list();
    if (tok_.kind == K::IMPL) {
      text_.append(" =>");
      next();
      if (tok_.kind != K::EOL && tok_.kind != K::IF) {
        text_.append(" ");
        atom_list();
      }
    } else {
      text_.add_leading_arrow();
    }
  }
  if (tok_.kind == K::IF) {
    text_.append("  IF  ");
    next();
    for (;;) {
      constraint();
      if (tok_.kind != K::AND) break;
      text_.append("  AND  ");
      next();
    }
  }
  // The clause ends at its EOL; no token after it is asked for.
  expect(K::EOL);
}

}  // namespace

void parse_clause_direct(scan_buffer& buf, Clause_text& text) {
  Direct_parser(buf, text).clause();
}

}  // namespace seqval
