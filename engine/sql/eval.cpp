/*
 * Evaluates expression trees against a frame of current rows in two mutually recursive forms: Eval
 * yields a value, and Truth yields a three-valued condition in which std::nullopt means unknown.
 * Each falls back on the other for kinds it does not handle. A comparison used as a value
 * therefore becomes a Logical or NULL, and a value used as a condition must be Logical or NULL.
 * Operands are fetched through EvalRef, which returns references to column and literal values and
 * fills a caller-owned temporary only for computed ones. Comparisons go through CompareOp, whose
 * NULL rule depends on EvalEnv::null_as_empty; parameters and subqueries also come from the
 * EvalEnv.
 */
#include "engine/sql/eval.h"

#include <cmath>

#include "engine/error.h"
#include "engine/sql/values.h"

namespace lumi::sql {

namespace {

using K = dbf::ValueKind;

// Turns a three-way order c (negative, zero, positive) into the truth of op. For example, c = -1
// under kLe gives true. An op that is not a comparison gives unknown.
std::optional<bool> FromOrder(Op op, int c) {
  switch (op) {
    case Op::kEq:
      return c == 0;
    case Op::kNe:
      return c != 0;
    case Op::kLt:
      return c < 0;
    case Op::kLe:
      return c <= 0;
    case Op::kGt:
      return c > 0;
    case Op::kGe:
      return c >= 0;
    default:
      return std::nullopt;
  }
}

std::optional<bool> CompareOp(Op op, const dbf::Value& a, const dbf::Value& b, const EvalEnv& env) {
  // Numbers are ordered directly: 2 against 3 gives -1, so kLt is true and kGe is false.
  if (a.kind() == K::kNumber && b.kind() == K::kNumber) {
    double x = a.number(), y = b.number();
    return FromOrder(op, x < y ? -1 : (x > y ? 1 : 0));
  }
  if (a.is_null() || b.is_null()) {
    // By default any comparison with NULL is unknown. This holds even for NULL = NULL.
    if (!env.null_as_empty) return std::nullopt;
    // Under null_as_empty a NULL takes the empty value of the other side's kind: 0 beside a
    // number, '' beside a text. So NULL = 0 is true. Beside any other kind, or beside another
    // NULL, it stays NULL and CompareValues decides.
    auto empty_like = [](const dbf::Value& other) {
      if (other.kind() == K::kNumber) return dbf::Value::Number(0);
      if (other.kind() == K::kText) return dbf::Value::Text("");
      return dbf::Value();
    };
    dbf::Value x = a.is_null() ? empty_like(b) : a;
    dbf::Value y = b.is_null() ? empty_like(a) : b;
    return FromOrder(op, CompareValues(x, y, env.date_format));
  }
  return FromOrder(op, CompareValues(a, b, env.date_format));
}

std::string Lower(std::string s) {
  // Folds only ASCII A-Z. Other bytes, including multi-byte characters, pass through unchanged.
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

const dbf::Value& ColumnValue(const Expr& e, const Frame& f) {
  const Frame* fr = &f;
  // e.depth counts how many frames outward the column lives; a correlated subquery refers to its
  // enclosing query's rows this way. The walk stops early if the chain of outer frames runs out.
  for (int d = 0; d < e.depth && fr; ++d) fr = fr->outer;
  // A negative table means the column was never bound to a table. A missing frame or row set is
  // reported the same way.
  if (!fr || !fr->rows || e.table < 0) throw EngineError("Column " + e.name + " is not bound");
  // rows holds one row per table of the frame, indexed by e.table, and each row is indexed by the
  // column's slot.
  return fr->rows[e.table][e.slot];
}

}  // namespace

const dbf::Value& EvalRef(const Expr& e, const Frame& f, const EvalEnv& env, dbf::Value& tmp) {
  // Columns and literals are returned by reference, with no copy. The result may point into the
  // frame or the tree, so it is valid only while those are.
  if (e.kind == ExprKind::kColumn) return ColumnValue(e, f);
  if (e.kind == ExprKind::kLiteral) return e.literal;
  // Only computed values land in tmp. Callers give each operand its own temporary so that both
  // references stay valid together.
  tmp = Eval(e, f, env);
  return tmp;
}

dbf::Value Arithmetic(Op op, const dbf::Value& a, const dbf::Value& b, int position) {
  (void)position;
  // NULL on either side makes the whole result NULL, for || as well as for numbers and dates.
  if (a.is_null() || b.is_null()) return dbf::Value();
  if (op == Op::kConcat) {
    if (a.kind() == K::kText && b.kind() == K::kText) {
      // The left text loses its trailing spaces, which fixed-width fields carry, so 'AB  ' || 'C'
      // gives 'ABC'. The right text keeps its spaces.
      return dbf::Value::Text(std::string(TrimRight(a.text())) + b.text());
    }
    throw EngineError(std::string("Type mismatch: || joins texts, not ") + KindName(a.kind()) +
                      " and " + KindName(b.kind()));
  }
  // Only used to name the operator in messages. Anything that is not +, - or * is shown as /.
  const char* sym = op == Op::kAdd ? "+" : op == Op::kSub ? "-" : op == Op::kMul ? "*" : "/";
  if (a.kind() == K::kNumber && b.kind() == K::kNumber) {
    double x = a.number();
    double y = b.number();
    if (op == Op::kDiv && y == 0) throw EngineError("Division by zero");
    double r = op == Op::kAdd ? x + y : op == Op::kSub ? x - y : op == Op::kMul ? x * y : x / y;
    // Overflow to infinity is refused, as in 1e308 * 10, so no infinite number ever enters a
    // result.
    if (!std::isfinite(r)) {
      throw EngineError(std::string("Number out of range: ") + ToDebugString(a) + " " + sym + " " +
                        ToDebugString(b) + " is too large");
    }
    return dbf::Value::Number(r);
  }
  if (a.kind() == K::kDate && b.kind() == K::kNumber && (op == Op::kAdd || op == Op::kSub)) {
    // Written as a negated < so that a NaN day count also fails the test and is refused.
    if (!(std::fabs(b.number()) < 1e7)) {
      throw EngineError("Date out of range: " + ToDebugString(a) + " " + sym + " " +
                        ToDebugString(b));
    }
    // Day counts are rounded to the nearest whole day: a date + 1.6 moves two days.
    int64_t days = static_cast<int64_t>(std::llround(b.number()));
    int64_t jd = a.date().JulianDay() + (op == Op::kAdd ? days : -days);
    return dbf::Value::FromDate(dbf::Date::FromJulianDay(jd));
  }
  if (a.kind() == K::kDate && b.kind() == K::kDate && op == Op::kSub) {
    // The difference of two dates is a plain number of days, positive when a is later.
    return dbf::Value::Number(static_cast<double>(a.date().JulianDay() - b.date().JulianDay()));
  }
  throw EngineError(std::string("Type mismatch: cannot compute ") + KindName(a.kind()) + " " + sym +
                    " " + KindName(b.kind()) + " (" + ToDebugString(a) + " " + sym + " " +
                    ToDebugString(b) + ")");
}

std::optional<bool> Truth(const Expr& e, const Frame& f, const EvalEnv& env) {
  switch (e.kind) {
    case ExprKind::kBinary:
      switch (e.op) {
        case Op::kAnd: {
          auto a = Truth(*e.args[0], f, env);
          // FALSE decides AND even when the other side is unknown, so NULL AND FALSE is false. The
          // right side is skipped only when the left is already false.
          if (a && !*a) return false;
          auto b = Truth(*e.args[1], f, env);
          if (b && !*b) return false;
          // Both sides known and neither false means true. Otherwise the result is unknown: NULL
          // AND TRUE is unknown.
          if (a && b) return true;
          return std::nullopt;
        }
        case Op::kOr: {
          auto a = Truth(*e.args[0], f, env);
          if (a && *a) return true;
          auto b = Truth(*e.args[1], f, env);
          if (b && *b) return true;
          // Mirrors AND: both sides known and neither true gives false, and any unknown gives
          // unknown.
          if (a && b) return false;
          return std::nullopt;
        }
        case Op::kEq:
        case Op::kNe:
        case Op::kLt:
        case Op::kLe:
        case Op::kGt:
        case Op::kGe: {
          dbf::Value ta, tb;
          // Two temporaries keep both operands alive at once while CompareOp reads them.
          return CompareOp(e.op, EvalRef(*e.args[0], f, env, ta), EvalRef(*e.args[1], f, env, tb),
                           env);
        }
        default:
          break;
      }
      break;
    case ExprKind::kUnary:
      if (e.op == Op::kNot) {
        auto a = Truth(*e.args[0], f, env);
        if (!a) return std::nullopt;
        return !*a;
      }
      break;
    case ExprKind::kIsNull: {
      // IS [NOT] NULL is never unknown: it always answers true or false.
      bool null = Eval(*e.args[0], f, env).is_null();
      return e.negated ? !null : null;
    }
    case ExprKind::kLike: {
      dbf::Value v = Eval(*e.args[0], f, env);
      dbf::Value p = Eval(*e.args[1], f, env);
      // Only the value is trimmed on the right before matching, so a padded field 'ABC  ' matches
      // 'ABC'.
      if (v.is_null() || p.is_null()) return std::nullopt;
      if (v.kind() != K::kText || p.kind() != K::kText) {
        throw EngineError(std::string("Type mismatch: LIKE compares texts, not ") +
                          KindName(v.kind()));
      }
      std::string escape;
      if (e.args.size() > 2) {
        dbf::Value x = Eval(*e.args[2], f, env);
        if (x.is_null()) return std::nullopt;
        // A NULL escape makes the whole test unknown. Otherwise it must be a non-empty text whose
        // first character, as CharLength measures it, spans the whole text.
        if (x.kind() != K::kText || x.text().empty() ||
            CharLength(x.text(), 0) != x.text().size()) {
          throw EngineError("The escape of LIKE must be one character, not " + ToDebugString(x));
        }
        escape = x.text();
      }
      bool m = Like(TrimRight(v.text()), p.text(), escape);
      return e.negated ? !m : m;
    }
    case ExprKind::kPrefix: {
      dbf::Value v = Eval(*e.args[0], f, env);
      const std::string& p = e.args[1]->literal.text();
      bool m;
      // The parser builds this node from a filter such as NAME = 'SM*'. A NULL value matches only
      // the empty prefix, so = '*' holds for every row, NULL or not.
      if (v.is_null()) {
        m = p.empty();
      } else if (v.kind() == K::kText) {
        // True when the text starts with p. 'SMITH' against 'SM' matches, and 'SM' against 'SMITH'
        // does not.
        m = v.text().compare(0, p.size(), p) == 0;
      } else {
        throw EngineError(std::string("Type mismatch: '") + p + "*' matches the beginning of a " +
                          "text, not a " + KindName(v.kind()));
      }
      return e.negated ? !m : m;
    }
    case ExprKind::kInList: {
      dbf::Value v = Eval(*e.args[0], f, env);
      // A NULL on the left makes IN unknown, even for a list that holds NULL.
      if (v.is_null()) return std::nullopt;
      bool unknown = false;
      for (size_t i = 1; i < e.args.size(); ++i) {
        auto t = CompareOp(Op::kEq, v, Eval(*e.args[i], f, env), env);
        // The first equal item decides at once, and the remaining items are not evaluated.
        if (t && *t) return !e.negated;
        if (!t) unknown = true;
      }
      // No match but an unknown comparison gives unknown: 1 IN (2, NULL) is unknown by default. It
      // holds for NOT IN too.
      if (unknown) return std::nullopt;
      // No match and no unknown gives false for IN and true for NOT IN.
      return e.negated;
    }
    case ExprKind::kInSelect: {
      // NULL IN (an empty set) is false, as any IN of an empty set.
      dbf::Value v = Eval(*e.args[0], f, env);
      auto t = env.subqueries->Contains(e, v, f);
      if (!t) return std::nullopt;
      return e.negated ? !*t : *t;
    }
    default:
      break;
  }
  // Any other kind is evaluated as a value and must turn out Logical or NULL to serve as a
  // condition.
  dbf::Value v = Eval(e, f, env);
  if (v.is_null()) return std::nullopt;
  if (v.kind() == K::kLogical) return v.logical();
  throw EngineError(std::string("Type mismatch: a condition must be TRUE or FALSE, not the ") +
                    KindName(v.kind()) + " " + ToDebugString(v));
}

dbf::Value Eval(const Expr& e, const Frame& f, const EvalEnv& env) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return e.literal;
    case ExprKind::kParam: {
      if (env.params) {
        // Parameter names are looked up exactly as stored. The parser upper-cases them, so :id and
        // :ID are the same.
        auto it = env.params->find(e.name);
        if (it != env.params->end()) return it->second;
      }
      throw EngineError("Parameter :" + e.name + " has no value");
    }
    case ExprKind::kColumn:
      return ColumnValue(e, f);
    case ExprKind::kUnary:
      if (e.op == Op::kNeg) {
        dbf::Value v = Eval(*e.args[0], f, env);
        // Negating NULL gives NULL.
        if (v.is_null()) return v;
        if (v.kind() != K::kNumber) {
          throw EngineError(std::string("Type mismatch: cannot negate the ") + KindName(v.kind()) +
                            " " + ToDebugString(v));
        }
        return dbf::Value::Number(-v.number());
      }
      break;
    case ExprKind::kBinary:
      switch (e.op) {
        case Op::kAdd:
        case Op::kSub:
        case Op::kMul:
        case Op::kDiv:
        case Op::kConcat: {
          dbf::Value ta, tb;
          // Both operands are fetched before Arithmetic runs, each into its own temporary.
          return Arithmetic(e.op, EvalRef(*e.args[0], f, env, ta), EvalRef(*e.args[1], f, env, tb),
                            e.position);
        }
        default:
          break;
      }
      break;
    case ExprKind::kSubquery:
      return env.subqueries->Scalar(e, f);
    case ExprKind::kFunction: {
      dbf::Value v = Eval(*e.args[0], f, env);
      if (v.is_null()) return v;
      if (v.kind() != K::kText) {
        throw EngineError("Type mismatch: " + e.name + " takes a text, not the " +
                          KindName(v.kind()) + " " + ToDebugString(v));
      }
      // UPPER uses ToUpper, while LOWER uses the ASCII-only Lower above.
      if (e.name == "UPPER") return dbf::Value::Text(ToUpper(v.text()));
      if (e.name == "LOWER") return dbf::Value::Text(Lower(v.text()));
      // The parser admits only UPPER, LOWER and TRIM as function names, so this remaining path is
      // TRIM: it removes leading spaces here and trailing ones through TrimRight.
      std::string s = v.text();
      size_t b = s.find_first_not_of(' ');
      // A text of spaces only trims to ''.
      if (b == std::string::npos) return dbf::Value::Text("");
      return dbf::Value::Text(std::string(TrimRight(s.substr(b))));
    }
    case ExprKind::kAggregate:
      // Aggregate results are computed beforehand and placed in the frame. A frame without them,
      // or an aggregate never given a slot, means the aggregate appears where no grouping supplies
      // it.
      if (!f.aggregates || e.aggregate < 0) {
        throw EngineError(e.name + "() is not allowed here");
      }
      return f.aggregates[e.aggregate];
    default:
      break;
  }
  // Conditions used as values come here: true or false become Logical, and unknown becomes NULL.
  auto t = Truth(e, f, env);
  if (!t) return dbf::Value();
  return dbf::Value::Logical(*t);
}

}  // namespace lumi::sql
