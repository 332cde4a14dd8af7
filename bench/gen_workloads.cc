// Writes the benchmark workloads, deterministically, into the folder named on the command line.
// Each workload that takes part in a growth ratio comes in two sizes, the second twice the first.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

std::string dir;

void write(const std::string& name, const std::function<void(std::string&)>& fill) {
  std::string text;
  fill(text);
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
    std::exit(1);
  }
}

// A small deterministic generator, so every machine gets the same bytes.
struct lcg {
  unsigned long long s = 12345;
  unsigned next(unsigned n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((s >> 33) % n);
  }
};

// One term of the mixed clause: applications, variables, prefix, postfix and infix operators,
// integers.
void mixed_term(std::string& t, lcg& r, int depth) {
  switch (depth > 2 ? r.next(3) : r.next(8)) {
    case 0:
      t += "x" + std::to_string(r.next(50));
      break;
    case 1:
      t += std::to_string(r.next(1000));
      break;
    case 2:
      t += "c" + std::to_string(r.next(20));
      break;
    case 3:
      t += "-";
      mixed_term(t, r, 3);
      break;
    case 4:
      t += "~Y" + std::to_string(r.next(9));
      break;
    case 5:
      t += "a" + std::to_string(r.next(9)) + "%'";
      break;
    case 6: {
      // An infix chain holds one operator; a parenthesised chain may be one of its operands.
      const char* op = r.next(2) ? "+" : "*";
      mixed_term(t, r, 3);
      for (int n = 1 + static_cast<int>(r.next(3)); n > 0; --n) {
        t += op;
        if (r.next(4) == 0) {
          t += "(x" + std::to_string(r.next(50)) + (*op == '+' ? "*" : "+");
          mixed_term(t, r, 3);
          t += ")";
        } else {
          mixed_term(t, r, 3);
        }
      }
      break;
    }
    default: {
      t += "f" + std::to_string(r.next(5)) + "(";
      for (int n = 1 + static_cast<int>(r.next(3)); n > 0; --n) {
        mixed_term(t, r, depth + 1);
        if (n > 1) t += ", ";
      }
      t += ")";
    }
  }
}

void seqval_mixed(std::string& t, std::size_t bytes) {
  lcg r;
  while (t.size() < bytes) {
    if (!t.empty()) t += ", ";
    t += "p" + std::to_string(r.next(7)) + "(";
    mixed_term(t, r, 0);
    t += ", ";
    mixed_term(t, r, 0);
    t += ")";
  }
  t += " => q(x1)\n";
}

// " g0 g1 ... g(n-1)": n names with prefix p.
std::string names(const std::string& p, int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += " " + p + std::to_string(i);
  return t;
}

// A chain a0 > a1 > ... > a(n-1), one link per line, declared top down.
std::string chain(int n) {
  std::string t;
  for (int i = 0; i + 1 < n; ++i)
    t += "[a" + std::to_string(i) + " > a" + std::to_string(i + 1) + "]\n";
  return t;
}

// The i-th of a family of names that all have the same table hash: each is made of blocks of two
// characters with the same hash, and equal hashes of equal length stay equal when concatenated.
std::string colliding(int i) {
  static const char* const blocks[] = {"az", "bg", "cT", "dA"};
  std::string t;
  for (int b = 0; b < 9; ++b, i /= 4) t += blocks[i % 4];
  return t;
}

// The shapes whose report is large next to their input: equivalence classes alone, merged, above
// and below groups and chains; chains with failing lines; colliding names; two wide groups. Each
// in two sizes, the second twice the first in its size parameter.
void ordval_shapes() {
  for (int k : {1, 2}) {
    const std::string s = "_" + std::to_string(k) + ".in";
    const int n = 1000 * k, m = 500 * k, c = 600 * k;
    write("ordval_class_line" + s, [&](std::string& t) { t = "[a =" + names("g", n) + "]\n[]\n"; });
    // The same line ending in a syntax error: it is undone, and its answer is one line.
    write("ordval_class_line_failing" + s,
          [&](std::string& t) { t = "[a =" + names("g", n) + "] ]\n[]\n"; });
    write("ordval_class_lines" + s, [&](std::string& t) {
      for (int i = 0; i < n; ++i)
        t += "[g" + std::to_string(i) + " = g" + std::to_string(i + 1) + "]\n";
      t += "[]\n";
    });
    write("ordval_class_merge" + s, [&](std::string& t) {
      t = "[a =" + names("g", m) + "]\n[b =" + names("h", m) + "]\n[a = b]\n[]\n";
    });
    write("ordval_class_group_below" + s, [&](std::string& t) {
      t = "[a =" + names("g", m) + "]\n[a >" + names("h", m) + "]\n[]\n";
    });
    write("ordval_group_below_class" + s, [&](std::string& t) {
      t = "[a >" + names("h", m) + "]\n[a =" + names("g", m) + "]\n[]\n";
    });
    write("ordval_class_group_above" + s, [&](std::string& t) {
      t = "[a =" + names("g", m) + "]\n[a <" + names("h", m) + "]\n[]\n";
    });
    write("ordval_group_above_class" + s, [&](std::string& t) {
      t = "[a <" + names("h", m) + "]\n[a =" + names("g", m) + "]\n[]\n";
    });
    write("ordval_class_over_chain" + s,
          [&](std::string& t) { t = chain(c) + "[a0 =" + names("g", c) + "]\n[]\n"; });
    write("ordval_class_under_chain" + s, [&](std::string& t) {
      t = chain(c) + "[a" + std::to_string(c - 1) + " =" + names("g", c) + "]\n[]\n";
    });
    write("ordval_class_under_chain_lines" + s, [&](std::string& t) {
      t = chain(c);
      for (int i = 0; i < c; ++i)
        t += "[a" + std::to_string(c - 1) + " = g" + std::to_string(i) + "]\n";
      t += "[]\n";
    });
    // Each failing line closes a cycle through the whole chain, and is undone.
    write("ordval_chain_cycles" + s, [&](std::string& t) {
      t = chain(2 * c);
      for (int i = 0; i < 50 * k; ++i)
        t += "[a" + std::to_string(2 * c - 1) + " > a" + std::to_string(i) + "]\n";
      t += "[]\n";
    });
    // The same with equivalences: each failing line makes the bottom equivalent to an operator
    // above it.
    write("ordval_chain_eq_cycles" + s, [&](std::string& t) {
      t = chain(2 * c);
      for (int i = 0; i < 50 * k; ++i)
        t += "[a" + std::to_string(2 * c - 1) + " = a" + std::to_string(i) + "]\n";
      t += "[]\n";
    });
    // The same where the cycle is not the line's last fact: each failing line closes a cycle
    // through the chain, then puts a new name below it.
    write("ordval_chain_cycles_then" + s, [&](std::string& t) {
      t = chain(2 * c);
      for (int i = 0; i < 50 * k; ++i)
        t += "[a" + std::to_string(2 * c - 1) + " > a" + std::to_string(i) + " > b" +
             std::to_string(i) + "]\n";
      t += "[]\n";
    });
    write("ordval_collide" + s, [&](std::string& t) {
      for (int i = 0; i < 20000 * k; ++i)
        t += "[" + colliding(2 * i) + " > " + colliding(2 * i + 1) + "]\n";
      t += "[]\n";
    });
    write("ordval_wide" + s,
          [&](std::string& t) { t = "[" + names("g", n) + " >" + names("h", n) + "]\n[]\n"; });
  }
  // Lines that fail after their first fact closes a cycle, with many facts after it.
  for (int k : {1, 2}) {
    const std::string s = "_" + std::to_string(k) + ".in";
    // Two wide groups, then lines that put one upper name above every lower one.
    const int w = 300 * k;
    write("ordval_wide_cycles" + s, [&](std::string& t) {
      t = "[" + names("g", w) + " >" + names("h", w) + "]\n";
      for (int i = 0; i < w; ++i) t += "[" + names("h", w) + " > g" + std::to_string(i) + "]\n";
      t += "[]\n";
    });
    // A chain, then lines that each reverse twenty of its names.
    const int r = 400 * k;
    write("ordval_chain_reversals" + s, [&](std::string& t) {
      for (int i = 0; i + 1 < r + 20; ++i)
        t += "[h" + std::to_string(i) + " > h" + std::to_string(i + 1) + "]\n";
      for (int i = 0; i < r; ++i) {
        t += "[";
        for (int j = 19; j >= 0; --j) t += (j < 19 ? " > h" : "h") + std::to_string(i + j);
        t += "]\n";
      }
      t += "[]\n";
    });
    // A class above a group, then lines that put ten of the group above the class.
    const int c = 1000 * k;
    write("ordval_class_cycles" + s, [&](std::string& t) {
      t = "[a =" + names("g", c) + "]\n[a >" + names("h", c + 10) + "]\n";
      for (int i = 0; i < c; ++i) {
        t += "[";
        for (int j = 0; j < 10; ++j) t += (j ? " h" : "h") + std::to_string(i + j);
        t += " > a]\n";
      }
      t += "[]\n";
    });
    // A class above a group, then lines of 66 facts that make 65 new names equivalent to the
    // class and close a cycle with their last.
    const int e = 300 * k;
    write("ordval_long_eq_cycles" + s, [&](std::string& t) {
      t = "[a =" + names("g", e) + "]\n[a >" + names("h", e) + "]\n";
      for (int i = 0; i < e; ++i) t += "[" + names("k", 65).substr(1) + " = a > k0]\n";
      t += "[]\n";
    });
    // A chain, then one line putting all of it above a group as wide.
    const int v = 400 * k;
    write("ordval_chain_then_wide" + s, [&](std::string& t) {
      t = "[h0";
      for (int i = 1; i < v; ++i) t += " > h" + std::to_string(i);
      t += "]\n[" + names("h", v).substr(1) + " >" + names("g", v) + "]\n[]\n";
    });
    // One failing line whose merges give each new member of a class the class's lower set.
    const int m = 2000 * k;
    write("ordval_class_takes_members" + s, [&](std::string& t) {
      t = "[" + names("b", m).substr(1) + " < a =" + names("c", m) + " < b0]\n[]\n";
    });
    // Two chains joined by rungs, then lines that close a cycle across them and go on.
    write("ordval_ladder_cycles" + s, [&](std::string& t) {
      for (int i = 0; i + 1 < c + 5; ++i) {
        const std::string a = std::to_string(i), b = std::to_string(i + 1);
        t += "[g" + a + " > g" + b + "]\n[h" + a + " > h" + b + "]\n[h" + a + " > g" + a + "]\n";
      }
      for (int i = 0; i < c; ++i)
        t += "[h" + std::to_string(i + 5) + " > g" + std::to_string(i) + " > h" +
             std::to_string(i) + "]\n";
      t += "[]\n";
    });
  }
  // Ordinary files, to set against reading and writing them: many small lines, and one long
  // chain whose report is large.
  write("ordval_small_lines.in", [](std::string& t) {
    for (int i = 0; i < 200000; ++i)
      t += "[p" + std::to_string(i) + " > q" + std::to_string(i) + " r" + std::to_string(i % 1000) +
           "]\n";
    t += "[]\n";
  });
  write("ordval_long_chain.in", [](std::string& t) {
    t = "[a0";
    for (int i = 1; i < 4000; ++i) t += " > a" + std::to_string(i);
    t += "]\n[]\n";
  });
  // 20,000 lines of fresh pairs, one in 50 failing in turn to lex, to parse, and by closing a
  // cycle: the diagnosis against the plain run.
  write("ordval_two_percent_failing.in", [](std::string& t) {
    for (int i = 0; i < 20000; ++i) {
      const std::string n = std::to_string(i);
      if (i % 50 != 7)
        t += "[p" + n + " > q" + n + " r" + std::to_string(i % 1000) + "]\n";
      else if (i % 3 == 0)
        t += "[p" + n + " > q" + n + " ]]\n";
      else if (i % 3 == 1)
        t += "[q" + std::to_string(i - 7) + " > p" + std::to_string(i - 7) + "]\n";
      else
        t += "[p" + n + " # q" + n + "]\n";
    }
    t += "[]\n";
  });
  // A million lines that each fail after changing a table with a class of 100: the table's
  // memory must stay what it was after the first lines.
  write("ordval_fail_million.in", [](std::string& t) {
    t = "[a =" + names("g", 100) + "]\n";
    for (int i = 0; i < 1000000; ++i) t += "[a = f] ]\n";
    t += "[]\n";
  });
}

// A name of 12 to 59 letters and digits, from a few hundred, so that they repeat.
std::string long_name(lcg& r, char first) {
  std::string name(1, first);
  unsigned k = r.next(400);
  const std::size_t len = 12 + k % 48;
  while (name.size() < len) {
    name += static_cast<char>('a' + k % 26);
    k = k * 7 + 3;
  }
  return name;
}

// A variable: a fresh one about every third time, else one of the last hundred.
std::string variable(lcg& r, unsigned& fresh) {
  if (fresh == 0 || r.next(3) == 0) return "Xv" + std::to_string(fresh++);
  return "Xv" + std::to_string(fresh - 1 - r.next(fresh < 100 ? fresh : 100));
}

// A term nested `depth` deep: applications, chains of one operator with a parenthesised operand,
// and prefixed operands, around variables and long names.
void deep_term(std::string& t, lcg& r, unsigned& fresh, int depth) {
  if (depth == 0) {
    if (r.next(2))
      t += variable(r, fresh);
    else
      t += long_name(r, 'c');
    return;
  }
  switch (r.next(4)) {
    case 0:
      t += "(";
      deep_term(t, r, fresh, depth - 1);
      t += " + " + variable(r, fresh) + ") + " + variable(r, fresh);
      break;
    case 1:
      t += "-";
      deep_term(t, r, fresh, depth - 1);
      break;
    default:
      t += long_name(r, 'f') + "(";
      deep_term(t, r, fresh, depth - 1);
      t += ", " + variable(r, fresh) + ")";
  }
}

// The second mix: long names, terms nested up to 64 deep and hundreds of thousands of variables.
void seqval_deep(std::string& t, std::size_t bytes) {
  lcg r;
  unsigned fresh = 0;
  while (t.size() < bytes) {
    if (!t.empty()) t += ", ";
    t += long_name(r, 'p') + "(";
    deep_term(t, r, fresh, 1 + static_cast<int>(r.next(64)));
    t += ")";
  }
  t += " => q(Xv1)\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  dir = argv[1];

  write("ordval_startup.in", [](std::string& t) { t = "[a > b]\n[]\n"; });
  write("seqval_startup.in", [](std::string& t) { t = "p(X) => q(X)\n"; });
  write("seqval_mixed.in", [](std::string& t) { seqval_mixed(t, 40u << 20); });
  write("seqval_deep.in", [](std::string& t) { seqval_deep(t, 40u << 20); });
  // 100,000 small clauses for --each, one a line, a few of them wrong in each way.
  write("seqval_batch.in", [](std::string& t) {
    const char* clauses[] = {
        "p(X) => q(X)\n",
        "le(X, Y) => insert(X, cons(Y, Ys)) = cons(X, cons(Y, Ys)) IF cons(Y, Ys) >> { X, Ys }\n",
        "p(-x + y', z%) => q IF x >> { y, z }\n",
        "even(X) => odd(s(X))\n",
        "p(a+b&c)\n",
        "app([], Ys, Ys)\n",
        "f(X) = g(Y) IF Hterms(X, f) <>> Hterms(Y, f)\n",
        "p => q IF X == Y AND Y == Z\n",
    };
    for (int i = 0; i < 100000; ++i) t += clauses[i % 8];
  });
  // A 4 MB clause whose one error, a chain that mixes two operators, is found at its end.
  write("seqval_mixed_at_end.in", [](std::string& t) {
    t = "p(";
    for (int i = 0; i < (2 << 20); ++i) t += "a+";
    t += "b&c)\n";
  });

  for (int k : {1, 2}) {
    const std::string s = std::to_string(k);
    const int n = 1000000 * k;
    write("seqval_atoms_" + s + ".in", [&](std::string& t) {
      for (int i = 0; i < n; ++i) t += i ? ", p" : "p";
      t += "\n";
    });
    write("seqval_args_" + s + ".in", [&](std::string& t) {
      t = "p(";
      for (int i = 0; i < n; ++i) t += i ? ",x" : "x";
      t += ")\n";
    });
    write("seqval_nesting_" + s + ".in", [&](std::string& t) {
      t = "p(";
      for (int i = 0; i < n; ++i) t += "f(";
      t += "x";
      t.append(static_cast<std::size_t>(n), ')');
      t += ")\n";
    });
    write("seqval_chain_" + s + ".in", [&](std::string& t) {
      t = "p(x";
      for (int i = 1; i < n; ++i) t += "+x";
      t += ")\n";
    });
    write("seqval_continuations_" + s + ".in", [&](std::string& t) {
      t = "p(a";
      for (int i = 1; i < n / 2; ++i) t += ", \\\na";
      t += ")\n";
    });
    // Fresh pairs, every third line failing after its relation was applied.
    write("ordval_pairs_" + s + ".in", [&](std::string& t) {
      for (int i = 0; i < 20000 * k; ++i) {
        const std::string p = "p" + std::to_string(i), q = "q" + std::to_string(i);
        if (i % 3 != 2)
          t += "[" + p + " > " + q + "]\n";
        else if (i % 2)
          t += "[" + p + " > " + q + "] ]\n";
        else
          t += "[" + p + " > " + q + " > " + p + "]\n";
      }
      t += "[]\n";
    });
    // Chains declared one link per line, top down and bottom up, plain and with an
    // equivalence every fourth link.
    const int ops = 2000 * k;
    for (bool down : {true, false})
      for (bool eq : {false, true}) {
        const std::string name =
            std::string("ordval_chain_") + (down ? "down" : "up") + (eq ? "_eq_" : "_") + s + ".in";
        write(name, [&](std::string& t) {
          for (int j = 1; j < ops; ++j) {
            const int i = down ? j : ops - j;
            t += "[a" + std::to_string(i) + " > a" + std::to_string(i + 1) + "]\n";
            if (eq && i % 4 == 0)
              t += "[a" + std::to_string(i) + " = b" + std::to_string(i) + "]\n";
          }
          t += "[]\n";
        });
      }
  }
  ordval_shapes();
  return 0;
}
