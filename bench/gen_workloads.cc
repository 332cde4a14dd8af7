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
    case 0: t += "x" + std::to_string(r.next(50)); break;
    case 1: t += std::to_string(r.next(1000)); break;
    case 2: t += "c" + std::to_string(r.next(20)); break;
    case 3: t += "-"; mixed_term(t, r, 3); break;
    case 4: t += "~Y" + std::to_string(r.next(9)); break;
    case 5: t += "a" + std::to_string(r.next(9)) + "%'"; break;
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
        const std::string name = std::string("ordval_chain_") + (down ? "down" : "up") +
                                 (eq ? "_eq_" : "_") + s + ".in";
        write(name, [&](std::string& t) {
          for (int j = 1; j < ops; ++j) {
            const int i = down ? j : ops - j;
            t += "[a" + std::to_string(i) + " > a" + std::to_string(i + 1) + "]\n";
            if (eq && i % 4 == 0) t += "[a" + std::to_string(i) + " = b" + std::to_string(i) + "]\n";
          }
          t += "[]\n";
        });
      }
  }
  return 0;
}
