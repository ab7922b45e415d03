/*
 * Reads SQL by recursive descent over a token list made up front, producing statements or a lone
 * filter expression. Statements dispatch on their first keyword. Expressions descend by precedence
 * from OR through AND, NOT, comparisons, + - ||, * /, unary signs and primaries, with each binary
 * level a left-associative loop. Keywords and names are matched case-insensitively and names are
 * stored upper-cased. Filter mode differs only in turning = 'X*' into a prefix test. Two bounds
 * keep later recursive passes and the parser itself from exhausting the stack: Enter limits parser
 * recursion and Built limits the height of the finished tree.
 */
#include "engine/sql/parser.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/error.h"
#include "engine/sql/lexer.h"
#include "engine/sql/values.h"

namespace lumi::sql {

namespace {

// Words that end an expression or a table list, so they are never taken for
// an alias.
const std::set<std::string>& Reserved() {
  // Upper-case spellings: words are upper-cased before lookup.
  static const std::set<std::string> kWords = {
      "ADD",      "ALL",    "ALTER", "AND",      "AS",     "ASC",    "BEGIN",  "BY",   "COMMIT",
      "CREATE",   "DELETE", "DESC",  "DISTINCT", "FROM",   "GROUP",  "HAVING", "IN",   "INDEX",
      "INSERT",   "INTO",   "IS",    "LIKE",     "NOT",    "NULL",   "ON",     "OR",   "ORDER",
      "ROLLBACK", "SELECT", "SET",   "TABLE",    "UPDATE", "VALUES", "WHERE",  "TRUE", "FALSE"};
  return kWords;
}

class Parser {
 public:
  // The whole text is tokenized at once, so lexical errors surface before any parsing. text_ is a
  // view, and the caller's text must outlive the parser.
  Parser(std::string_view text, bool filter)
      : text_(text), tokens_(Tokenize(text)), filter_(filter) {}

  sql::Statement ParseWhole() {
    auto st = ParseStatementBody();
    // A single trailing semicolon is optional. Anything after it is an error.
    Accept(";");
    if (Peek().kind != TokenKind::kEnd) Fail("end of statement");
    return st;
  }

  ExprPtr FilterExpr() {
    auto e = ParseExpr();
    if (Peek().kind != TokenKind::kEnd) Fail("end of filter");
    return e;
  }

 private:
  // --- tokens ---
  const Token& Peek(int ahead = 0) const {
    // Reading past the end keeps returning the last token, the end marker, so lookahead never runs
    // off the list.
    size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token& Take() {
    const Token& t = tokens_[pos_];
    // Take never moves past the end marker, so repeated calls at the end keep returning it.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool IsKeyword(const Token& t, std::string_view kw) const {
    // Only unquoted identifiers can be keywords: 'SELECT' in quotes is always a text.
    return t.kind == TokenKind::kIdentifier && ToUpper(t.text) == kw;
  }
  bool PeekKeyword(std::string_view kw, int ahead = 0) const { return IsKeyword(Peek(ahead), kw); }
  bool AcceptKeyword(std::string_view kw) {
    if (!PeekKeyword(kw)) return false;
    Take();
    return true;
  }
  void ExpectKeyword(std::string_view kw) {
    if (!AcceptKeyword(kw)) Fail(std::string(kw));
  }
  bool PeekSymbol(std::string_view s) const {
    return Peek().kind == TokenKind::kSymbol && Peek().text == s;
  }
  bool Accept(std::string_view s) {
    if (!PeekSymbol(s)) return false;
    Take();
    return true;
  }
  void Expect(std::string_view s) {
    if (!Accept(s)) Fail("'" + std::string(s) + "'");
  }
  // Reports the token it stopped at as written: texts in their own quote, parameters with their
  // colon, and the end as words.
  [[noreturn]] void Fail(const std::string& expected) const {
    const Token& t = Peek();
    std::string found;
    switch (t.kind) {
      case TokenKind::kEnd:
        found = "the end of the statement";
        break;
      case TokenKind::kString:
        found = std::string(1, t.quote) + t.text + std::string(1, t.quote);
        break;
      case TokenKind::kParam:
        found = ":" + t.text;
        break;
      default:
        found = "'" + t.text + "'";
    }
    throw EngineError("Syntax error at " + DescribePosition(text_, t.position) + ": expected " +
                      expected + ", found " + found);
  }
  std::string Name(const std::string& what) {
    if (Peek().kind != TokenKind::kIdentifier) Fail(what);
    // Any identifier is accepted here, reserved or not, and returned upper-cased.
    return ToUpper(Take().text);
  }
  int Integer(const std::string& what) {
    if (Peek().kind != TokenKind::kNumber) Fail(what);
    const Token& t = Take();
    // Digits only and at most six of them, so 999999 is the largest width. This also keeps atoi
    // far from overflow. "10.5" and "1e3" are refused.
    if (t.text.find_first_not_of("0123456789") != std::string::npos || t.text.size() > 6) {
      throw EngineError("Syntax error at " + DescribePosition(text_, t.position) + ": " + what +
                        " must be a whole number below a million");
    }
    return std::atoi(t.text.c_str());
  }

  // --- statements ---
  sql::Statement ParseStatementBody() {
    // SELECT is left in place because ParseSelect expects it itself, as it does when called for a
    // subquery.
    if (PeekKeyword("SELECT")) return std::move(*ParseSelect());
    if (AcceptKeyword("INSERT")) return ParseInsert();
    if (AcceptKeyword("UPDATE")) return ParseUpdate();
    if (AcceptKeyword("DELETE")) return ParseDelete();
    if (AcceptKeyword("CREATE")) {
      if (AcceptKeyword("TABLE")) return ParseCreateTable();
      if (AcceptKeyword("INDEX")) return ParseCreateIndex();
      Fail("TABLE or INDEX");
    }
    if (AcceptKeyword("ALTER")) return ParseAlter();
    if (AcceptKeyword("BEGIN")) {
      // Accepts BEGIN, BEGIN TRANSACTION and BEGIN WORK.
      if (!AcceptKeyword("TRANSACTION")) AcceptKeyword("WORK");
      return BeginStmt{};
    }
    if (AcceptKeyword("COMMIT")) {
      AcceptKeyword("WORK");
      return CommitStmt{};
    }
    if (AcceptKeyword("ROLLBACK")) {
      AcceptKeyword("WORK");
      return RollbackStmt{};
    }
    // Fail never returns, so no statement value is needed here.
    Fail("a statement");
  }

  TableRef ParseTable(bool allow_alias) {
    TableRef t;
    t.position = Peek().position;
    // A quoted text may name the table by any path. A bare name must not be a reserved word, so
    // FROM WHERE is refused.
    if (Peek().kind == TokenKind::kString) {
      t.path = Take().text;
    } else if (Peek().kind == TokenKind::kIdentifier && !Reserved().count(ToUpper(Peek().text))) {
      t.path = Take().text;
    } else {
      Fail("a table");
    }
    // '' is refused as a path.
    if (t.path.empty()) {
      throw EngineError("Syntax error at " + DescribePosition(text_, t.position) +
                        ": the table path is empty");
    }
    if (allow_alias) {
      // After AS any identifier becomes the alias, while a bare alias must not be reserved so that
      // FROM T WHERE ... does not take WHERE for one.
      if (AcceptKeyword("AS")) {
        t.alias = Name("an alias");
      } else if (Peek().kind == TokenKind::kIdentifier && !Reserved().count(ToUpper(Peek().text))) {
        t.alias = ToUpper(Take().text);
      }
    }
    return t;
  }

  std::unique_ptr<SelectStmt> ParseSelect() {
    ExpectKeyword("SELECT");
    auto s = std::make_unique<SelectStmt>();
    if (AcceptKeyword("DISTINCT")) {
      s->distinct = true;
    } else {
      AcceptKeyword("ALL");
    }
    do {
      SelectItem item;
      if (Accept("*")) {
        item.star = true;
      } else if (Peek().kind == TokenKind::kIdentifier && Peek(1).kind == TokenKind::kSymbol &&
                 Peek(1).text == "." && Peek(2).kind == TokenKind::kSymbol && Peek(2).text == "*") {
        // A name followed by '.' and '*' is read as T.*, which keeps only T's columns. The three
        // tokens are consumed together.
        item.star = true;
        item.star_table = ToUpper(Take().text);
        Take();
        Take();
      } else {
        int start = Peek().position;
        item.expr = ParseExpr();
        int end = Peek().position;
        // Keeps the expression's source spelling, from its first token up to the next token, minus
        // trailing white space: in "a + 1  AS x" it is "a + 1".
        item.text = std::string(text_.substr(start, end - start));
        while (!item.text.empty() && std::isspace(static_cast<unsigned char>(item.text.back()))) {
          item.text.pop_back();
        }
        if (AcceptKeyword("AS")) {
          item.alias = Name("a column alias");
        } else if (Peek().kind == TokenKind::kIdentifier &&
                   !Reserved().count(ToUpper(Peek().text))) {
          item.alias = ToUpper(Take().text);
        } else if (Peek().kind == TokenKind::kString && Peek().quote == '"' &&
                   PeekKeyword("FROM", 1)) {
          // A double-quoted text counts as an alias only when FROM follows right after, as in
          // SELECT a "Total" FROM t.
          item.alias = ToUpper(Take().text);
        }
      }
      s->items.push_back(std::move(item));
    } while (Accept(","));
    // FROM is required. The clauses after it are each optional but must come in this order.
    ExpectKeyword("FROM");
    do {
      s->from.push_back(ParseTable(true));
    } while (Accept(","));
    if (AcceptKeyword("WHERE")) s->where = ParseExpr();
    if (AcceptKeyword("GROUP")) {
      ExpectKeyword("BY");
      do {
        s->group_by.push_back(ParseExpr());
      } while (Accept(","));
    }
    if (AcceptKeyword("HAVING")) s->having = ParseExpr();
    if (AcceptKeyword("ORDER")) {
      ExpectKeyword("BY");
      do {
        OrderItem o;
        o.expr = ParseExpr();
        if (AcceptKeyword("DESC")) {
          o.descending = true;
        } else {
          AcceptKeyword("ASC");
        }
        s->order_by.push_back(std::move(o));
      } while (Accept(","));
    }
    return s;
  }

  sql::Statement ParseInsert() {
    ExpectKeyword("INTO");
    InsertStmt ins;
    ins.table = ParseTable(false);
    // A '(' directly followed by SELECT opens a subquery, not a column list, which keeps INSERT
    // INTO t (SELECT ...) apart from INSERT INTO t (a, b) VALUES ....
    if (PeekSymbol("(") && !PeekKeyword("SELECT", 1)) {
      Take();
      do {
        ins.columns.push_back(Name("a column name"));
      } while (Accept(","));
      Expect(")");
    }
    if (AcceptKeyword("VALUES")) {
      // Several rows may follow one VALUES, each in its own parentheses.
      do {
        Expect("(");
        std::vector<ExprPtr> row;
        do {
          row.push_back(ParseExpr());
        } while (Accept(","));
        Expect(")");
        ins.rows.push_back(std::move(row));
      } while (Accept(","));
    } else if (PeekKeyword("SELECT")) {
      ins.select = ParseSelect();
    } else if (PeekSymbol("(") && PeekKeyword("SELECT", 1)) {
      Take();
      ins.select = ParseSelect();
      Expect(")");
    } else {
      Fail("VALUES or SELECT");
    }
    return ins;
  }

  sql::Statement ParseUpdate() {
    UpdateStmt up;
    up.table = ParseTable(true);
    ExpectKeyword("SET");
    do {
      Assignment a;
      a.position = Peek().position;
      a.column = Name("a column name");
      // With alias.column only the column part is kept, and the alias is dropped.
      if (Accept(".")) a.column = Name("a column name");  // alias.column
      Expect("=");
      a.value = ParseExpr();
      up.sets.push_back(std::move(a));
    } while (Accept(","));
    if (AcceptKeyword("WHERE")) up.where = ParseExpr();
    return up;
  }

  sql::Statement ParseDelete() {
    ExpectKeyword("FROM");
    DeleteStmt del;
    del.table = ParseTable(true);
    if (AcceptKeyword("WHERE")) del.where = ParseExpr();
    return del;
  }

  ColumnDef ParseColumnDef() {
    ColumnDef c;
    c.position = Peek().position;
    c.name = Name("a column name");
    int type_pos = Peek().position;
    std::string type = Name("a column type");
    // Reads (width[, decimals]). With two set, a missing decimals count becomes 0; otherwise b is
    // left unchanged.
    auto size_args = [&](int& a, int& b, bool two) {
      Expect("(");
      a = Integer("a width");
      if (Accept(",")) {
        b = Integer("a number of decimals");
      } else if (two) {
        b = 0;
      }
      Expect(")");
    };
    // Each SQL type maps to a one-letter field type with a default width: numbers 10, CHAR 1, DATE
    // 8, LOGICAL 1, MEMO 10, INTEGER 11, SMALLINT 6.
    if (type == "DECIMAL" || type == "NUMERIC" || type == "FLOAT" || type == "NUMBER") {
      c.type = 'N';
      c.width = 10;
      if (PeekSymbol("(")) size_args(c.width, c.decimals, true);
    } else if (type == "CHAR" || type == "CHARACTER" || type == "VARCHAR") {
      c.type = 'C';
      c.width = 1;
      int unused = 0;
      // A second number after a CHAR width is read but has no effect.
      if (PeekSymbol("(")) size_args(c.width, unused, false);
    } else if (type == "DATE") {
      c.type = 'D';
      c.width = 8;
    } else if (type == "BOOLEAN" || type == "LOGICAL") {
      c.type = 'L';
      c.width = 1;
    } else if (type == "BLOB" || type == "MEMO") {
      c.type = 'M';
      c.width = 10;
      int a = 0, b = 0;
      // Sizes given to BLOB or MEMO are read and dropped, and the width stays 10.
      if (PeekSymbol("(")) size_args(a, b, true);
    } else if (type == "INTEGER" || type == "INT" || type == "SMALLINT") {
      c.type = 'N';
      c.width = type == "SMALLINT" ? 6 : 11;
    } else {
      throw EngineError("Syntax error at " + DescribePosition(text_, type_pos) +
                        ": unknown column type " + type);
    }
    return c;
  }

  sql::Statement ParseCreateTable() {
    CreateTableStmt ct;
    ct.table = ParseTable(false);
    Expect("(");
    do {
      ct.columns.push_back(ParseColumnDef());
    } while (Accept(","));
    Expect(")");
    return ct;
  }

  sql::Statement ParseCreateIndex() {
    CreateIndexStmt ci;
    // The index name is stored upper-cased, like every name.
    ci.tag = Name("an index name");
    ExpectKeyword("ON");
    ci.table = ParseTable(false);
    Expect("(");
    ci.column = Name("a column name");
    Expect(")");
    return ci;
  }

  sql::Statement ParseAlter() {
    ExpectKeyword("TABLE");
    AlterTableStmt at;
    at.table = ParseTable(false);
    do {
      // Each added column needs its own ADD, while COLUMN after it is optional: ADD a INT, ADD
      // COLUMN b DATE.
      ExpectKeyword("ADD");
      AcceptKeyword("COLUMN");
      at.add.push_back(ParseColumnDef());
    } while (Accept(","));
    return at;
  }

  // --- expressions ---
  ExprPtr Make(ExprKind k, int position) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->position = position;
    return e;
  }
  ExprPtr MakeBinary(Op op, ExprPtr a, ExprPtr b, int position) {
    auto e = Make(ExprKind::kBinary, position);
    e->op = op;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return Built(std::move(e));
  }

  // Nesting is bounded so that no statement can exhaust the stack, twice:
  // the parser's own recursion (Enter), and the height of the tree it builds,
  // which binding, planning and evaluation walk recursively (Built). A chain
  // of operators (1+1+...+1, A AND B AND ...) is read by a loop but makes a
  // tree as deep as the chain is long, so only the second bound sees it.
  static constexpr int kMaxHeight = 1000;

  // A subquery's height is that of its tallest expression. Its tables add nothing.
  static int Height(const SelectStmt& s) {
    int h = 0;
    auto see = [&h](const ExprPtr& e) {
      if (e) h = std::max(h, e->height);
    };
    for (const auto& item : s.items) see(item.expr);
    see(s.where);
    for (const auto& g : s.group_by) see(g);
    see(s.having);
    for (const auto& o : s.order_by) see(o.expr);
    return h;
  }

  // Sets the height of a node whose children are all in place, refusing a
  // tree past the bound before it grows any further.
  ExprPtr Built(ExprPtr e) {
    int below = 0;
    // Children carry their heights already, so one pass over them is enough and no subtree is
    // walked again.
    for (const auto& a : e->args) below = std::max(below, a->height);
    // An IN or scalar subquery counts toward the height of the node that holds it.
    if (e->select) below = std::max(below, Height(*e->select));
    e->height = below + 1;
    if (e->height > kMaxHeight) {
      throw EngineError("Syntax error at " + DescribePosition(text_, e->position) +
                        ": the expression is too long or nests too deeply (more than " +
                        std::to_string(kMaxHeight) + " operators one inside another)");
    }
    return e;
  }

  // Raises the counter for as long as the object lives and lowers it in the destructor, so the
  // count is restored even when a parse error unwinds the stack.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  };
  // The result must be held in a local. A discarded one would be destroyed, and the count lowered,
  // at once.
  [[nodiscard]] Depth Enter() {
    // Parser recursion stops at 200 nested levels, counted at ParseExpr, ParseNot and ParseUnary.
    if (depth_ >= 200) {
      throw EngineError("Syntax error at " + DescribePosition(text_, Peek().position) +
                        ": the statement nests too deeply");
    }
    return Depth(depth_);
  }

  ExprPtr ParseExpr() {
    Depth d = Enter();
    return ParseOr();
  }

  ExprPtr ParseOr() {
    auto left = ParseAnd();
    while (PeekKeyword("OR")) {
      int p = Take().position;
      // Loops give left association: A OR B OR C becomes (A OR B) OR C.
      left = MakeBinary(Op::kOr, std::move(left), ParseAnd(), p);
    }
    return left;
  }

  ExprPtr ParseAnd() {
    auto left = ParseNot();
    while (PeekKeyword("AND")) {
      int p = Take().position;
      left = MakeBinary(Op::kAnd, std::move(left), ParseNot(), p);
    }
    return left;
  }

  ExprPtr ParseNot() {
    Depth d = Enter();
    // NOT binds looser than comparisons: NOT a = b means NOT (a = b). NOT NOT recurses and counts
    // toward the depth bound.
    if (PeekKeyword("NOT")) {
      int p = Take().position;
      auto e = Make(ExprKind::kUnary, p);
      e->op = Op::kNot;
      e->args.push_back(ParseNot());
      return Built(std::move(e));
    }
    return ParseComparison();
  }

  ExprPtr ParseComparison() {
    auto left = ParseAdditive();
    // Comparison nodes take the operator's position, which is also where a missing operator would
    // have been.
    int p = Peek().position;
    if (Peek().kind == TokenKind::kSymbol) {
      static const std::pair<const char*, Op> kOps[] = {
          {"=", Op::kEq},  {"<>", Op::kNe}, {"!=", Op::kNe}, {"<", Op::kLt},
          {"<=", Op::kLe}, {">", Op::kGt},  {">=", Op::kGe}};
      for (auto& [sym, op] : kOps) {
        // Tokens are compared whole, so "<" never matches a "<=" token and the order of the table
        // does not matter.
        if (Peek().text == sym) {
          Take();
          auto right = ParseAdditive();
          // Only in filter mode, and only for a quoted text on the right of = or <>. 'SM' || '*'
          // is a binary node and stays a comparison.
          if (filter_ && (op == Op::kEq || op == Op::kNe) && right->kind == ExprKind::kLiteral &&
              right->from_text && !right->literal.is_null()) {
            const std::string& s = right->literal.text();
            if (!s.empty() && s.back() == '*') {
              auto e = Make(ExprKind::kPrefix, p);
              e->negated = op == Op::kNe;
              e->args.push_back(std::move(left));
              // The trailing '*' is cut off, so NAME = 'SM*' becomes a prefix test for SM and NAME
              // <> 'SM*' its negation.
              right->literal = dbf::Value::Text(s.substr(0, s.size() - 1));
              e->args.push_back(std::move(right));
              return Built(std::move(e));
            }
          }
          return MakeBinary(op, std::move(left), std::move(right), p);
        }
      }
      return left;
    }
    bool negated = false;
    // NOT is consumed here only before LIKE or IN. IS NOT NULL takes its NOT after IS.
    if (PeekKeyword("NOT") && (PeekKeyword("LIKE", 1) || PeekKeyword("IN", 1))) {
      Take();
      negated = true;
    }
    if (AcceptKeyword("IS")) {
      auto e = Make(ExprKind::kIsNull, p);
      e->negated = AcceptKeyword("NOT");
      ExpectKeyword("NULL");
      e->args.push_back(std::move(left));
      return Built(std::move(e));
    }
    if (AcceptKeyword("LIKE")) {
      auto e = Make(ExprKind::kLike, p);
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(ParseAdditive());
      // The optional ESCAPE expression becomes the third argument, which Truth checks at run time.
      if (AcceptKeyword("ESCAPE")) e->args.push_back(ParseAdditive());
      return Built(std::move(e));
    }
    if (AcceptKeyword("IN")) {
      Expect("(");
      ExprPtr e;
      if (PeekKeyword("SELECT")) {
        e = Make(ExprKind::kInSelect, p);
        e->args.push_back(std::move(left));
        // IN (SELECT ...) keeps the subquery in select, and its only argument is the left side.
        e->select = ParseSelect();
      } else {
        e = Make(ExprKind::kInList, p);
        e->args.push_back(std::move(left));
        do {
          e->args.push_back(ParseAdditive());
        } while (Accept(","));
      }
      Expect(")");
      e->negated = negated;
      return Built(std::move(e));
    }
    if (negated) Fail("LIKE or IN");
    return left;
  }

  ExprPtr ParseAdditive() {
    auto left = ParseMultiplicative();
    // +, - and || share one precedence level and associate to the left: a - b || c is (a - b) ||
    // c.
    while (PeekSymbol("+") || PeekSymbol("-") || PeekSymbol("||")) {
      const Token& t = Take();
      Op op = t.text == "+" ? Op::kAdd : t.text == "-" ? Op::kSub : Op::kConcat;
      left = MakeBinary(op, std::move(left), ParseMultiplicative(), t.position);
    }
    return left;
  }

  ExprPtr ParseMultiplicative() {
    auto left = ParseUnary();
    while (PeekSymbol("*") || PeekSymbol("/")) {
      const Token& t = Take();
      Op op = t.text == "*" ? Op::kMul : Op::kDiv;
      left = MakeBinary(op, std::move(left), ParseUnary(), t.position);
    }
    return left;
  }

  ExprPtr ParseUnary() {
    Depth d = Enter();
    if (PeekSymbol("-") || PeekSymbol("+")) {
      const Token& t = Take();
      auto operand = ParseUnary();
      // A unary plus is dropped with no node of its own.
      if (t.text == "+") return operand;
      // Minus on a numeric literal is folded into the literal, so -5 builds no node and - -5
      // becomes 5.
      if (operand->kind == ExprKind::kLiteral &&
          operand->literal.kind() == dbf::ValueKind::kNumber) {
        operand->literal = dbf::Value::Number(-operand->literal.number());
        operand->position = t.position;
        return operand;
      }
      auto e = Make(ExprKind::kUnary, t.position);
      e->op = Op::kNeg;
      e->args.push_back(std::move(operand));
      return Built(std::move(e));
    }
    return ParsePrimary();
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    int p = t.position;
    switch (t.kind) {
      case TokenKind::kNumber: {
        auto e = Make(ExprKind::kLiteral, p);
        // The lexer has already refused literals that overflow, so strtod yields a finite number
        // here.
        e->literal = dbf::Value::Number(std::strtod(Take().text.c_str(), nullptr));
        return e;
      }
      case TokenKind::kString: {
        auto e = Make(ExprKind::kLiteral, p);
        e->literal = dbf::Value::Text(Take().text);
        // from_text marks a literal that came from quotes, which the filter prefix rule requires.
        e->from_text = true;
        return e;
      }
      case TokenKind::kParam: {
        auto e = Make(ExprKind::kParam, p);
        // Stored upper-cased, the form Eval looks up in the parameter map.
        e->name = ToUpper(Take().text);
        return e;
      }
      case TokenKind::kSymbol:
        if (t.text == "(") {
          Take();
          if (PeekKeyword("SELECT")) {
            auto e = Make(ExprKind::kSubquery, p);
            e->select = ParseSelect();
            Expect(")");
            return Built(std::move(e));
          }
          auto e = ParseExpr();
          Expect(")");
          return e;
        }
        // Fail does not return, so control never falls into the next case.
        Fail("a value");
      case TokenKind::kIdentifier:
        break;
      case TokenKind::kEnd:
        Fail("a value");
    }
    std::string word = ToUpper(t.text);
    if (word == "NULL" || word == "TRUE" || word == "FALSE") {
      Take();
      auto e = Make(ExprKind::kLiteral, p);
      // NULL keeps the default-constructed value, and TRUE and FALSE become Logical literals.
      if (word != "NULL") e->literal = dbf::Value::Logical(word == "TRUE");
      return e;
    }
    // Reserved words cannot serve as column names, so SELECT FROM ... fails here.
    if (Reserved().count(word)) Fail("a value");
    Take();
    if (PeekSymbol("(")) {
      Take();
      static const std::set<std::string> kAggregates = {"SUM", "COUNT", "MIN", "MAX", "AVG"};
      static const std::set<std::string> kFunctions = {"UPPER", "LOWER", "TRIM"};
      if (kAggregates.count(word)) {
        auto e = Make(ExprKind::kAggregate, p);
        e->name = word;
        // Only COUNT takes *. DISTINCT inside an aggregate is recorded in the negated field.
        if (word == "COUNT" && Accept("*")) {
          e->star = true;
        } else {
          if (AcceptKeyword("DISTINCT")) e->negated = true;  // DISTINCT inside
          e->args.push_back(ParseExpr());
        }
        Expect(")");
        return Built(std::move(e));
      }
      if (kFunctions.count(word)) {
        auto e = Make(ExprKind::kFunction, p);
        e->name = word;
        e->args.push_back(ParseExpr());
        Expect(")");
        return Built(std::move(e));
      }
      // A name followed by '(' must be one of the aggregates or functions above.
      throw EngineError("Syntax error at " + DescribePosition(text_, p) + ": unknown function " +
                        word);
    }
    auto e = Make(ExprKind::kColumn, p);
    e->name = word;
    if (Accept(".")) {
      // In T.NAME the first word becomes the qualifier and the second the column, both
      // upper-cased.
      e->qualifier = word;
      e->name = Name("a column name");
    }
    return e;
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  bool filter_;
};

}  // namespace

// Reads one whole statement. Filter mode is off, so = 'X*' stays an ordinary comparison.
Statement ParseStatement(std::string_view text) { return Parser(text, false).ParseWhole(); }

// Reads a single condition with nothing after it, in filter mode, where = 'X*' and <> 'X*' become
// prefix tests.
ExprPtr ParseFilter(std::string_view text) { return Parser(text, true).FilterExpr(); }

}  // namespace lumi::sql
