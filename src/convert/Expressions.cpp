// The other assemblers' expressions: parsed by their own order of operators
// into a tree and written back for tevo, with the parentheses tevo's order
// needs, tevo's spellings of the operators, and the values of truth and the
// 16-bit arithmetic of the other assembler kept.
#include "convert/Syntax.h"

namespace tevo::convert {

namespace {

// Operators by meaning; each dialect's spellings map onto these.
enum class TOp { None, Add, Sub, Mul, Div, Mod, Shl, Shr, And, Or, Xor, Eq, Ne, Lt, Le, Gt, Ge, LAnd, LOr,
                 Neg, Pos, Cpl, LNot, High, Low };

// One node of the tree, owning its children. Paren and Unary use A, Binary uses A and B, Ternary
// has its condition in A and its branches in B and C. Text and Word count only for an Atom, Op
// only for Unary and Binary.
struct TNode {
  enum Kind { Atom, Paren, Unary, Binary, Ternary } K = Atom;
  TOp Op = TOp::None;
  std::string Text;   // an atom as tevo writes it
  bool Word = false;  // an atom known to lie in 0..$FFFF
  std::unique_ptr<TNode> A, B, C;
};

// Relies on Eq to Ge standing together in TOp; an operator inserted between them would count as a
// comparison.
bool IsComparison(TOp o) { return o >= TOp::Eq && o <= TOp::Ge; }
bool IsLogical(TOp o) { return IsComparison(o) || o == TOp::LAnd || o == TOp::LOr || o == TOp::LNot; }

// The binary operators of a dialect, from the lowest level (1) up.
int BinaryLevel(TDialect d, const TTok& t, TOp& op) {
  if (t.Kind != TTokKind::Op && t.Kind != TTokKind::Ident) return 0;
  const std::string u = Upper(t.Src);
  // One row per spelling with its level in each dialect; 0 means the dialect has no such operator.
  // Levels compare only within a column: in pasmo AND at 6 binds tighter than OR at 5.
  struct TRow { const char* Spelling; TOp Op; int Pasmo, Z80asm, Gas; };
  static const TRow kRows[] = {
      {"||", TOp::LOr, 3, 0, 2},     {"&&", TOp::LAnd, 4, 0, 3},  {"OR", TOp::Or, 5, 0, 0},
      {"|", TOp::Or, 5, 2, 6},       {"XOR", TOp::Xor, 5, 0, 0},  {"^", TOp::Xor, 5, 3, 6},
      {"AND", TOp::And, 6, 0, 0},    {"&", TOp::And, 6, 4, 6},    {"=", TOp::Eq, 8, 5, 0},
      {"==", TOp::Eq, 8, 5, 4},      {"EQ", TOp::Eq, 8, 0, 0},    {"!=", TOp::Ne, 8, 5, 4},
      {"<>", TOp::Ne, 0, 0, 4},      {"NE", TOp::Ne, 8, 0, 0},    {"<", TOp::Lt, 8, 6, 4},
      {"LT", TOp::Lt, 8, 0, 0},      {"<=", TOp::Le, 8, 6, 4},    {"LE", TOp::Le, 8, 0, 0},
      {">", TOp::Gt, 8, 6, 4},       {"GT", TOp::Gt, 8, 0, 0},    {">=", TOp::Ge, 8, 6, 4},
      {"GE", TOp::Ge, 8, 0, 0},      {"+", TOp::Add, 9, 8, 5},    {"-", TOp::Sub, 9, 8, 5},
      {"*", TOp::Mul, 10, 9, 7},     {"/", TOp::Div, 10, 9, 7},   {"MOD", TOp::Mod, 10, 0, 0},
      {"%", TOp::Mod, 10, 9, 7},     {"SHL", TOp::Shl, 10, 0, 0}, {"<<", TOp::Shl, 10, 7, 7},
      {"SHR", TOp::Shr, 10, 0, 0},   {">>", TOp::Shr, 10, 7, 7},
  };
  for (const TRow& r : kRows) {
    if (u != r.Spelling) continue;
    const int level = d == TDialect::Pasmo ? r.Pasmo : d == TDialect::Z80asm ? r.Z80asm : r.Gas;
    if (level) op = r.Op;
    return level;
  }
  return 0;
}

// Prefix operators: the level whose expression they apply to.
int PrefixLevel(TDialect d, const TTok& t, TOp& op) {
  if (t.Kind != TTokKind::Op && t.Kind != TTokKind::Ident) return 0;
  const std::string u = Upper(t.Src);
  const int unary = d == TDialect::Pasmo ? 7 : d == TDialect::Z80asm ? 10 : 8;
  if (u == "-") return op = TOp::Neg, unary;
  if (u == "+") return op = TOp::Pos, unary;
  if (u == "~") return op = TOp::Cpl, unary;
  if (u == "!" && d != TDialect::Z80asm) return op = TOp::LNot, unary;
  if (d == TDialect::Pasmo) {
    if (u == "NOT") return op = TOp::Cpl, unary;  // pasmo's NOT is the complement
    // Level 2 lies below all of pasmo's binary operators, so HIGH takes in the sum after it: HIGH
    // a+1 is HIGH(a+1).
    if (u == "HIGH") return op = TOp::High, 2;
    if (u == "LOW") return op = TOp::Low, 2;
  }
  return 0;
}

int MaxLevel(TDialect d) { return d == TDialect::Pasmo ? 10 : d == TDialect::Z80asm ? 10 : 8; }
// These levels hold prefixes and no binary operator. A unary level changed in PrefixLevel must
// change here too, since Level looks for a prefix only at these levels.
bool IsPrefixOnlyLevel(TDialect d, int level) {
  return (d == TDialect::Pasmo && (level == 2 || level == 7)) || (d == TDialect::Z80asm && level == 10) ||
         (d == TDialect::Gas && level == 8);
}

// Recursive descent: Ternary calls Level(2), each level calls the next one up for its operands,
// and Primary reads atoms and starts again inside parentheses. Once a reason is set, More turns
// false and the calls unwind. The items and env are held by reference and must outlive the parser.
class TParser {
 public:
  TParser(const std::vector<TTok>& t, size_t b, size_t e, const TExprEnv& env) : t_(t), i_(b), end_(e), env_(env) {}

  std::unique_ptr<TNode> Parse(std::string& why) {
    auto n = Ternary();
    if (n && i_ != end_) Fail("cannot read \"" + t_[i_].Src + "\" in an expression");
    why = why_;
    return why_.empty() ? std::move(n) : nullptr;
  }

 private:
  bool More() const { return i_ < end_ && why_.empty(); }
  // The first reason wins: callers further out may fail as well while unwinding, with a less exact
  // message.
  void Fail(const std::string& w) {
    if (why_.empty()) why_ = w;
  }

  // Each "(", conditional and prefix operator nests one level deeper.
  bool Deeper() {
    if (++depth_ <= kMaxDepth) return true;
    Fail("an expression nested too deeply");
    return false;
  }

  std::unique_ptr<TNode> Ternary() {
    if (!Deeper()) return nullptr;
    auto n = TernaryBody();
    --depth_;
    return n;
  }

  std::unique_ptr<TNode> TernaryBody() {
    auto c = Level(2);
    // Src is compared and not the kind, because in pasmo's dialect a lone ? arrives as a name.
    if (!c || !More() || t_[i_].Src != "?") return c;
    ++i_;
    auto a = Ternary();
    if (!More() || t_[i_].Src != ":") {
      Fail("a conditional expression without its \":\"");
      return nullptr;
    }
    ++i_;
    auto b = Ternary();
    // b may be null here after a failure; such a node is never rendered, since Parse drops the
    // tree once a reason is set.
    auto n = std::make_unique<TNode>();
    n->K = TNode::Ternary;
    n->A = std::move(c), n->B = std::move(a), n->C = std::move(b);
    return n;
  }

  std::unique_ptr<TNode> Level(int level) {
    if (!why_.empty()) return nullptr;
    if (level > MaxLevel(env_.Dialect)) return Primary();
    if (IsPrefixOnlyLevel(env_.Dialect, level)) {
      TOp op;
      if (More() && PrefixLevel(env_.Dialect, t_[i_], op) == level) {
        ++i_;
        if (!Deeper()) return nullptr;
        // The operand is read at the same level, so prefixes can follow each other. pasmo's unary
        // level 7 lies under + at 9, which makes -a+b there mean -(a+b).
        auto n = MakeUnary(op, Level(level));
        --depth_;
        return n;
      }
      return Level(level + 1);
    }
    auto left = Level(level + 1);
    TOp op;
    while (left && More() && BinaryLevel(env_.Dialect, t_[i_], op) == level) {
      ++i_;
      // The right operand starts one level up, so equal operators group from the left: a-b-c
      // becomes (a-b)-c.
      auto right = Level(level + 1);
      if (!right) return nullptr;
      auto n = std::make_unique<TNode>();
      n->K = TNode::Binary;
      n->Op = op;
      n->A = std::move(left), n->B = std::move(right);
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<TNode> MakeUnary(TOp op, std::unique_ptr<TNode> a) {
    if (!a) return nullptr;
    auto n = std::make_unique<TNode>();
    n->K = TNode::Unary;
    n->Op = op;
    n->A = std::move(a);
    return n;
  }

  std::unique_ptr<TNode> Primary() {
    if (!More()) {
      Fail("an expression ends too early");
      return nullptr;
    }
    const TTok& t = t_[i_];
    TOp op;
    // Reached when a prefix follows an operator that binds tighter, as in pasmo's a*-b. The
    // operand still extends as far as the prefix's own level allows, so a*-b+c there is
    // a*(-(b+c)).
    if (const int level = PrefixLevel(env_.Dialect, t, op)) {
      ++i_;
      if (!Deeper()) return nullptr;
      auto n = MakeUnary(op, Level(level));
      --depth_;
      return n;
    }
    auto n = std::make_unique<TNode>();
    if (t.Src == "(") {
      ++i_;
      // Source parentheses are kept as a node of their own, so they are written back and no second
      // pair is added around them.
      n->K = TNode::Paren;
      n->A = Ternary();
      if (!n->A) return nullptr;
      if (!More() || t_[i_].Src != ")") {
        Fail("a \"(\" without its \")\"");
        return nullptr;
      }
      ++i_;
      return n;
    }
    ++i_;
    switch (t.Kind) {
      case TTokKind::Number:
        n->Text = t.Bytes;
        n->Word = t.Value <= 0xFFFF;
        return n;
      case TTokKind::Text:
        if (t.Bytes.size() == 1) {
          const unsigned char c = static_cast<unsigned char>(t.Bytes[0]);
          n->Text = (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') ? "'" + t.Bytes + "'" : std::to_string(c);
          n->Word = true;
          return n;
        }
        // A longer text passes only as the sole item of the range, where it becomes a list of
        // data; inside arithmetic it has no single value.
        if (env_.DataItem && end_ - (i_ - 1) == 1 && i_ - 1 == begin()) {
          n->Text = TevoTextItems(t.Bytes);
          return n;
        }
        Fail("a text of " + std::to_string(t.Bytes.size()) + " characters inside an expression: " + t.Src);
        return nullptr;
      case TTokKind::Ident: {
        const std::string u = Upper(t.Src);
        if (env_.Dialect == TDialect::Pasmo && (u == "NUL" || u == "DEFINED")) {
          Fail("pasmo's " + u + " (tevo has no test of a macro argument or of a name)");
          return nullptr;
        }
        if (env_.Dialect == TDialect::Gas && t.Src == ".") return Dollar();
        // Name must be set, as an empty std::function throws when called. Without IsAddress no
        // name counts as a word, and the renderer masks it where pasmo's 16 bits show.
        n->Text = env_.Name(t.Bytes);
        n->Word = env_.IsAddress && env_.IsAddress(t.Bytes);
        return n;
      }
      case TTokKind::Op:
        if (t.Src == "$") return Dollar();
        if (t.Src == "?" && env_.Dialect == TDialect::Z80asm) {
          Fail("z80asm's ?label (tevo has no test of a name)");
          return nullptr;
        }
        break;
      default:
        break;
    }
    Fail("cannot read \"" + t.Src + "\" in an expression");
    return nullptr;
  }

  size_t begin() const { return begin_; }

  std::unique_ptr<TNode> Dollar() {
    auto n = std::make_unique<TNode>();
    // An offset of 2 gives ($+2); its own parentheses let it stand as an atom next to any
    // operator.
    n->Text = env_.DollarOffset ? "($+" + std::to_string(env_.DollarOffset) + ")" : "$";
    n->Word = true;
    return n;
  }

  const std::vector<TTok>& t_;
  size_t i_;
  size_t end_;
  // Copies the start from i_ before parsing moves it, so it must stay declared after i_.
  size_t begin_ = i_;
  const TExprEnv& env_;
  std::string why_;
  // Bounds the recursion, so that a long run of ( or - ends with a reason and not with an
  // exhausted stack.
  static constexpr int kMaxDepth = 200;
  int depth_ = 0;
};

// tevo's levels: ?: 1, comparisons 3, + - 4, * / MOD 5, shifts 6, bitwise 7, unary 8.
int TevoLevel(const TNode& n) {
  switch (n.K) {
    case TNode::Atom:
    case TNode::Paren:
      return 10;
    case TNode::Ternary:
      return 1;
    case TNode::Unary:
      return n.Op == TOp::High || n.Op == TOp::Low ? 10 : 8;
    case TNode::Binary:
      switch (n.Op) {
        case TOp::Add: case TOp::Sub: return 4;
        case TOp::Mul: case TOp::Div: case TOp::Mod: return 5;
        case TOp::Shl: case TOp::Shr: return 6;
        // The bitwise operators share one level in tevo, and && and || join them because they are
        // written as & and |.
        case TOp::And: case TOp::Or: case TOp::Xor: case TOp::LAnd: case TOp::LOr: return 7;
        default: return 3;
      }
  }
  return 10;
}

const char* TevoSpelling(TOp o) {
  switch (o) {
    case TOp::Add: return "+";
    case TOp::Sub: return "-";
    case TOp::Mul: return "*";
    case TOp::Div: return "/";
    case TOp::Mod: return " MOD ";
    case TOp::Shl: return "<<";
    case TOp::Shr: return ">>";
    // & can stand for && only because RenderPlain first turns both sides into 0 or 1.
    case TOp::And: case TOp::LAnd: return "&";
    case TOp::Or: case TOp::LOr: return "|";
    case TOp::Xor: return "^";
    case TOp::Eq: return "=";
    case TOp::Ne: return "<>";
    case TOp::Lt: return "<";
    case TOp::Le: return "<=";
    case TOp::Gt: return ">";
    case TOp::Ge: return ">=";
    default: return "?";
  }
}

class TRenderer {
 public:
  explicit TRenderer(const TExprEnv& env) : env_(env) {}

  // `truth`: only the truth of the value counts here.
  std::string Render(const TNode& n, bool truth) {
    if (Negated(n, truth)) {
      Note("truth values used as numbers negated (true is -1 there, 1 in tevo)");
      return "-(" + RenderPlain(n) + ")";
    }
    return RenderPlain(n);
  }

 private:
  // True is 1 in tevo, -1 for pasmo's logical operators and GNU as's
  // comparisons: where the number itself counts, such a value is negated.
  bool Negated(const TNode& n, bool truth) const {
    // A Paren is passed over, as its content is negated inside it. z80asm's values are not
    // negated, nor are those of GNU as's &&, || and !.
    if (truth || (n.K != TNode::Binary && n.K != TNode::Unary)) return false;
    if (env_.Dialect == TDialect::Pasmo) return IsLogical(n.Op);
    return env_.Dialect == TDialect::Gas && IsComparison(n.Op);
  }

  std::string Child(const TNode& c, int level, bool right, bool truth) {
    std::string s = Render(c, truth);
    // A negated value is written -(...), so it counts as a unary at 8 and not by its own operator.
    const int cl = Negated(c, truth) ? 8 : TevoLevel(c);
    // z80asm's a*b<<1 multiplies first but tevo would shift first, so the product gets
    // parentheses: (a*b)<<1. An equal level on the right needs them too: z80asm's a|b&c becomes
    // a|(b&c).
    if (cl < level || (right && cl == level && c.K == TNode::Binary)) {
      Note("parentheses added for tevo's order of operators");
      return "(" + s + ")";
    }
    return s;
  }

  // pasmo computes in 16 bits without a sign: where that shows (a quotient,
  // a remainder, a shift to the right, a comparison), an operand that may
  // lie outside 0..$FFFF is cut to 16 bits first.
  bool Unsigned16(TOp o) const {
    return env_.Dialect == TDialect::Pasmo && (o == TOp::Div || o == TOp::Mod || o == TOp::Shr || IsComparison(o));
  }
  // Looks through parentheses; HIGH and LOW give a byte. Sums and products count as unknown, since
  // $FFFF+1 already leaves the range.
  static bool KnownWord(const TNode& c) {
    if (c.K == TNode::Atom) return c.Word;
    if (c.K == TNode::Paren) return KnownWord(*c.A);
    return c.K == TNode::Unary && (c.Op == TOp::High || c.Op == TOp::Low);
  }
  std::string Masked(const TNode& c, int level, bool right) {
    if (KnownWord(c)) return Child(c, level, right, false);
    Note("operands of /, MOD, >> and comparisons cut to 16 bits, as pasmo computes");
    // For example (a-b)/2 becomes ((a-b)&$FFFF)/2: with a-b at -2 that is 65534/2 = 32767, where a
    // signed division would give -1. The operand is asked for at 7, the level of &.
    return "(" + Child(c, 7, false, false) + "&$FFFF)";
  }

  void Note(const char* kind) const {
    if (env_.Note) env_.Note(kind);
  }

  // !! turns a value into 0 or 1; without it 2&&1 would become 2&1, which is 0. Level 9 puts
  // parentheses round whatever does not bind as an atom.
  std::string Truth(const TNode& c) { return "!!" + Child(c, 9, false, true); }

  std::string RenderPlain(const TNode& n) {
    switch (n.K) {
      case TNode::Atom:
        return n.Text;
      case TNode::Paren:
        // The inside is rendered as a number even in a condition; a truth value negated to -1
        // there still counts as true.
        return "(" + Render(*n.A, false) + ")";
      case TNode::Ternary:
        return Child(*n.A, 2, false, true) + " ? " + Render(*n.B, false) + " : " + Render(*n.C, false);
      case TNode::Unary:
        switch (n.Op) {
          case TOp::High: return "HIGH(" + Render(*n.A, false) + ")";
          case TOp::Low: return "LOW(" + Render(*n.A, false) + ")";
          case TOp::Cpl:
            Note("complements (NOT, ~) written as INV");
            return "INV " + Child(*n.A, 8, false, false);
          case TOp::LNot: return "!" + Child(*n.A, 8, false, true);
          case TOp::Neg: return "-" + Child(*n.A, 8, false, false);
          default: return "+" + Child(*n.A, 8, false, false);
        }
      case TNode::Binary: {
        if (n.Op == TOp::LAnd || n.Op == TOp::LOr) {
          Note("&& and || written with tevo's ! and bitwise operators");
          return Truth(*n.A) + TevoSpelling(n.Op) + Truth(*n.B);
        }
        const int level = TevoLevel(n);
        if (Unsigned16(n.Op))
          return Masked(*n.A, level, false) + TevoSpelling(n.Op) + Masked(*n.B, level, true);
        return Child(*n.A, level, false, false) + TevoSpelling(n.Op) + Child(*n.B, level, true, false);
      }
    }
    return "";
  }

  const TExprEnv& env_;
};

}  // namespace

// Parses the items into a tree and renders it. out changes only on success, and why is then empty.
// An empty range already fails in Primary, so toks[begin] exists by the time the leading
// parenthesis is looked at.
bool ConvertExpression(const std::vector<TTok>& toks, size_t begin, size_t end, const TExprEnv& env,
                       std::string& out, std::string& why) {
  TParser p(toks, begin, end, env);
  auto tree = p.Parse(why);
  if (!tree) return false;
  TRenderer r(env);
  out = r.Render(*tree, env.Condition);
  // A parenthesis added in front would read as an indirection in an operand.
  if (!out.empty() && out[0] == '(' && toks[begin].Src != "(") out = "+" + out;
  return true;
}

bool HasBinaryOperator(TDialect d, const std::vector<TTok>& toks, size_t begin, size_t end) {
  for (size_t i = begin + 1; i < end; ++i) {
    TOp op;
    // Judged by the item before it, a - counts in 5-3 but not in (-3). A ) is itself an operator
    // item and therefore has a test of its own below.
    if (BinaryLevel(d, toks[i], op) && toks[i - 1].Kind != TTokKind::Op) return true;
    if (BinaryLevel(d, toks[i], op) && (toks[i - 1].Src == ")")) return true;
  }
  return false;
}

}  // namespace tevo::convert
