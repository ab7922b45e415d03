/*
 * Plans and runs one SELECT over a QueryCore that supplies the joined and filtered rows.
 * BindOutputs binds the select list, GROUP BY, HAVING and ORDER BY. It numbers the aggregates and
 * appends hidden outputs for ORDER BY expressions that are not in the list. Run streams rows to a
 * sink, either directly or after folding them into groups, and applies HAVING and DISTINCT.
 * Materialise collects the rows into a ResultSet, sorts them and then drops the hidden columns.
 * CachedSubqueries answers sub-selects used as a value or with IN, and reuses a cached result
 * where the sub-select allows it.
 */
#include "engine/sql/select_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "engine/error.h"
#include "engine/sql/big_allocator.h"
#include "engine/sql/values.h"

namespace lumi::sql {

namespace {

// Guesses the type letter of an expression's result from its shape, without evaluating it.
// Literals and known parameters go by their value's kind, columns of this query by their field,
// and the rest by operator. Outer-query columns, unknown parameters and functions fall back to
// 'C'.
char InferType(const Expr& e, QueryCore& core, const EvalEnv& env) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      switch (e.literal.kind()) {
        case dbf::ValueKind::kNumber:
          return 'N';
        case dbf::ValueKind::kLogical:
          return 'L';
        case dbf::ValueKind::kDate:
          return 'D';
        default:
          return 'C';
      }
    case ExprKind::kParam:
      if (env.params) {
        auto it = env.params->find(e.name);
        if (it != env.params->end()) {
          switch (it->second.kind()) {
            case dbf::ValueKind::kNumber:
              return 'N';
            case dbf::ValueKind::kDate:
              return 'D';
            case dbf::ValueKind::kLogical:
              return 'L';
            default:
              return 'C';
          }
        }
      }
      return 'C';
    case ExprKind::kColumn:
      if (e.depth == 0) {
        SourceTable& t = core.table(static_cast<size_t>(e.table));
        return t.table.fields()[static_cast<size_t>(t.fields[static_cast<size_t>(e.slot)])].type;
      }
      return 'C';
    case ExprKind::kAggregate:
      if (e.name == "MIN" || e.name == "MAX") return InferType(*e.args[0], core, env);
      return 'N';
    case ExprKind::kBinary:
      switch (e.op) {
        case Op::kAdd:
        case Op::kSub: {
          char a = InferType(*e.args[0], core, env);
          char b = InferType(*e.args[1], core, env);
          // Two dates give 'N', and a date on the left alone gives 'D'. A date only on the right,
          // as in N+D, gives 'N'.
          if (a == 'D' && b == 'D') return 'N';
          return a == 'D' ? 'D' : 'N';
        }
        case Op::kMul:
        case Op::kDiv:
          return 'N';
        case Op::kConcat:
          return 'C';
        default:
          return 'L';
      }
    case ExprKind::kUnary:
      return e.op == Op::kNeg ? 'N' : 'L';
    case ExprKind::kFunction:
      return 'C';
    case ExprKind::kSubquery:
      // A sub-select takes the type of its plan's first output column once the plan is cached.
      return e.cache ? e.cache->plan->columns()[0].type : 'C';
    default:
      return 'L';
  }
}

// Compares the bound position (depth, table, slot), so differing names or qualifiers do not
// matter.
bool SameColumn(const Expr& a, const Expr& b) {
  return a.kind == ExprKind::kColumn && b.kind == ExprKind::kColumn && a.depth == b.depth &&
         a.table == b.table && a.slot == b.slot;
}

// The running state of one aggregate in one group. `count` serves COUNT and AVG, `sum` serves SUM
// and AVG, and `best` serves MIN and MAX. `any` records that a non-NULL value was taken.
struct Accumulator {
  double sum = 0;
  int64_t count = 0;
  bool any = false;
  dbf::Value best;
  std::unique_ptr<std::unordered_set<std::string>> seen;  // DISTINCT inside
};

}  // namespace

// The first row's values are copied so that grouped columns and HAVING can be evaluated after the
// scan, from a frame built over this copy.
struct SelectPlan::Group {
  std::vector<dbf::Value> rep;  // the first row's slots, table after table
  std::vector<Accumulator> acc;
};

SelectPlan::SelectPlan(Session& session, SelectStmt& select, QueryCore* outer, const EvalEnv& env)
    : session_(session), select_(select), env_(env) {
  core_ = std::make_unique<QueryCore>(session, select.from, select.where.get(), outer, env);
  BindOutputs();
  // Prepare runs only after BindOutputs has bound every expression of the statement.
  core_->Prepare();
  // A single ascending ORDER BY on a plain column of the one table lets the core deliver rows in
  // that field's order. Materialise then skips its sort if rows_in_key_order() reports that the
  // order held.
  if (core_->table_count() == 1 && !aggregating_ && order_columns_.size() == 1 &&
      !order_descending_[0]) {
    const Expr& key = *outputs_[static_cast<size_t>(order_columns_[0])];
    if (key.kind == ExprKind::kColumn && key.depth == 0) {
      core_->SetOrderHint(core_->table(0).fields[static_cast<size_t>(key.slot)]);
    }
  }
}

SelectPlan::~SelectPlan() = default;

// Numbers aggregates in the order they are met. e.aggregate indexes aggregates_ and also the
// results array that Run gives the group frame. `inside` is true below an aggregate, so
// SUM(MAX(x)) throws.
void SelectPlan::CollectAggregates(Expr& e, bool inside) {
  if (e.kind == ExprKind::kAggregate) {
    if (inside) throw EngineError(e.name + "() cannot be inside another aggregate");
    e.aggregate = static_cast<int>(aggregates_.size());
    aggregates_.push_back(&e);
    for (auto& a : e.args) CollectAggregates(*a, true);
    return;
  }
  for (auto& a : e.args) CollectAggregates(*a, inside);
}

// Subtrees under an aggregate and columns of outer queries pass unchecked. Any other column of
// this query must match a GROUP BY column exactly.
void SelectPlan::CheckGrouped(const Expr& e) const {
  if (e.kind == ExprKind::kAggregate) return;
  if (e.kind == ExprKind::kColumn && e.depth == 0) {
    for (const auto& g : select_.group_by) {
      if (SameColumn(*g, e)) return;
    }
    throw EngineError("Column " + e.name +
                      " must be in GROUP BY or inside an aggregate such as SUM()");
  }
  for (const auto& a : e.args) CheckGrouped(*a);
}

void SelectPlan::BindOutputs() {
  QueryCore& core = *core_;
  for (SelectItem& item : select_.items) {
    // For * or t.*, one column expression is made per field of each matching table. owned_ keeps
    // these alive. A table is matched by its alias, or by its base name when it has no alias.
    if (item.star) {
      bool any = false;
      for (size_t t = 0; t < core.table_count(); ++t) {
        SourceTable& st = core.table(t);
        std::string name = st.ref.alias.empty() ? st.base_name : st.ref.alias;
        if (!item.star_table.empty() && name != item.star_table) continue;
        any = true;
        for (const dbf::FieldDef& fd : st.table.fields()) {
          auto e = std::make_unique<Expr>();
          e->kind = ExprKind::kColumn;
          e->name = ToUpper(fd.name);
          e->qualifier = name;
          core.Bind(*e);
          columns_.push_back({fd.name, fd.type, fd.width, fd.decimals});
          outputs_.push_back(e.get());
          owned_.push_back(std::move(e));
        }
      }
      if (!any)
        throw EngineError("Unknown table " + item.star_table + " in " + item.star_table + ".*");
      continue;
    }
    core.Bind(*item.expr);
    CollectAggregates(*item.expr, false);
    ColumnInfo info;
    const Expr& e = *item.expr;
    if (e.kind == ExprKind::kColumn && e.depth == 0) {
      SourceTable& st = core.table(static_cast<size_t>(e.table));
      const dbf::FieldDef& fd =
          st.table.fields()[static_cast<size_t>(st.fields[static_cast<size_t>(e.slot)])];
      info = {fd.name, fd.type, fd.width, fd.decimals};
    } else {
      // Computed columns are named by their upper-cased source text and keep width 0, which
      // Reserve uses to skip them.
      info.name = ToUpper(item.text);
      info.type = InferType(e, core, env_);
    }
    if (!item.alias.empty()) info.name = item.alias;
    columns_.push_back(info);
    outputs_.push_back(item.expr.get());
  }
  for (auto& g : select_.group_by) {
    core.Bind(*g);
    if (g->kind == ExprKind::kAggregate) throw EngineError("GROUP BY cannot name an aggregate");
  }
  if (select_.having) {
    core.Bind(*select_.having);
    CollectAggregates(*select_.having, false);
  }
  // ORDER BY: an output column by name or alias, a position, or an expression.
  for (OrderItem& o : select_.order_by) {
    int found = -1;
    const Expr& e = *o.expr;
    // An unqualified name is compared with the upper-cased names of the visible outputs only, and
    // the first match wins, so an alias can be used here.
    if (e.kind == ExprKind::kColumn && e.qualifier.empty()) {
      for (size_t i = 0; i < columns_.size() && found < 0; ++i) {
        if (ToUpper(columns_[i].name) == e.name) found = static_cast<int>(i);
      }
    } else if (e.kind == ExprKind::kLiteral && e.literal.kind() == dbf::ValueKind::kNumber) {
      double n = e.literal.number();
      // Positions are whole numbers counted from 1. With 3 columns, ORDER BY 2 picks index 1,
      // while 0, 4 or 2.5 throw.
      if (n < 1 || n > static_cast<double>(columns_.size()) || n != static_cast<int>(n)) {
        throw EngineError("ORDER BY " + FormatNumber(n) + ": there is no such column");
      }
      found = static_cast<int>(n) - 1;
    }
    // Anything else, including a column not in the select list, becomes a hidden output after the
    // visible ones. It is evaluated with each row and removed by KeepColumns after sorting.
    if (found < 0) {
      core.Bind(*o.expr);
      CollectAggregates(*o.expr, false);
      found = static_cast<int>(outputs_.size());
      outputs_.push_back(o.expr.get());
    }
    order_columns_.push_back(found);
    order_descending_.push_back(o.descending);
  }
  // Hidden ORDER BY outputs are checked too, since they are also evaluated once per group.
  aggregating_ = !aggregates_.empty() || !select_.group_by.empty();
  if (aggregating_) {
    for (Expr* out : outputs_) CheckGrouped(*out);
    if (select_.having) CheckGrouped(*select_.having);
  } else if (select_.having) {
    throw EngineError("HAVING needs GROUP BY or an aggregate");
  }
  for (Expr* a : aggregates_) {
    if (a->name == "SUM" || a->name == "AVG") {
      // A non-numeric argument is rejected from its inferred type before any row is read; Run also
      // checks each value.
      if (!a->star && InferType(*a->args[0], core, env_) != 'N') {
        throw EngineError("Type mismatch: " + a->name + "() adds numbers");
      }
    }
  }
}

// The output gets no ColumnInfo, so it stays hidden like an ORDER BY expression; the caller reads
// it from sink rows at the returned index.
size_t SelectPlan::AddHiddenOutput(Expr* e) {
  outputs_.push_back(e);
  return outputs_.size() - 1;
}

void SelectPlan::Run(const Frame* outer, const RowSink& sink) {
  KeyIndex distinct_keys;
  std::string distinct_key;
  // Outputs are evaluated into `computed`, which is reused row after row. Pointers handed to the
  // sink may point there and hold only during that call, so the sink copies what it keeps.
  std::vector<dbf::Value> computed(outputs_.size());
  std::vector<const dbf::Value*> out(outputs_.size());
  auto emit = [&](const Frame& f) {
    for (size_t i = 0; i < outputs_.size(); ++i)
      out[i] = &EvalRef(*outputs_[i], f, env_, computed[i]);
    if (select_.distinct) {
      distinct_key.clear();
      // DISTINCT keys cover only the visible columns, so hidden ORDER BY outputs never split
      // duplicates. The first row with a given key is the one kept.
      for (size_t i = 0; i < columns_.size(); ++i) AppendKey(distinct_key, *out[i]);
      bool added;
      distinct_keys.Intern(distinct_key, &added);
      if (!added) return;
    }
    sink(out.data());
  };
  if (!aggregating_) {
    core_->Run(outer, [&](const Frame& f, uint32_t) { emit(f); });
    return;
  }
  // Grouping: one accumulator set per group; the first row of each group
  // gives the values of its grouped columns.
  const size_t n = core_->table_count();
  // Prefix sums of field counts place each table's slots in one flat array. Tables of 3 and 5
  // fields give offsets {0, 3, 8} and a rep of 8 values.
  std::vector<size_t> offsets(n + 1, 0);
  for (size_t t = 0; t < n; ++t) offsets[t + 1] = offsets[t] + core_->table(t).fields.size();
  KeyIndex index;
  std::vector<Group> groups;
  std::string key;
  auto new_group = [&]() -> Group& {
    groups.emplace_back();
    Group& g = groups.back();
    g.rep.resize(offsets[n]);
    g.acc.resize(aggregates_.size());
    for (size_t i = 0; i < aggregates_.size(); ++i) {
      // An aggregate whose `negated` flag is set counts each value only once, through its `seen`
      // set.
      if (aggregates_[i]->negated)
        g.acc[i].seen = std::make_unique<std::unordered_set<std::string>>();
    }
    return g;
  };
  // What each aggregate does, decided once rather than at every row.
  enum class Kind { kCount, kAdd, kMinMax };
  std::vector<Kind> kinds;
  for (const Expr* a : aggregates_) {
    kinds.push_back(a->name == "SUM" || a->name == "AVG"   ? Kind::kAdd
                    : a->name == "MIN" || a->name == "MAX" ? Kind::kMinMax
                                                           : Kind::kCount);
  }
  const bool one_group = select_.group_by.empty();
  dbf::Value tmp;
  core_->Run(outer, [&](const Frame& f, uint32_t) {
    uint32_t group = 0;
    // Without GROUP BY, every row falls into group 0, created by the first row. With GROUP BY,
    // Intern's numbers serve as positions in `groups`, which new_group fills in the same order.
    bool inserted = groups.empty();
    if (!one_group) {
      key.clear();
      for (auto& g : select_.group_by) AppendKey(key, EvalRef(*g, f, env_, tmp));
      group = index.Intern(key, &inserted);
    }
    if (inserted) {
      Group& g = new_group();
      for (size_t t = 0; t < n; ++t) {
        for (size_t s = 0; s < offsets[t + 1] - offsets[t]; ++s)
          g.rep[offsets[t] + s] = f.rows[t][s];
      }
    }
    Group& g = groups[group];
    for (size_t i = 0; i < aggregates_.size(); ++i) {
      const Expr& a = *aggregates_[i];
      Accumulator& acc = g.acc[i];
      // COUNT(*) counts every row, NULLs included; every other aggregate skips NULL arguments
      // below.
      if (a.star) {
        ++acc.count;
        continue;
      }
      const dbf::Value& v = EvalRef(*a.args[0], f, env_, tmp);
      if (v.is_null()) continue;
      if (acc.seen) {
        std::string k;
        AppendKey(k, v);
        if (!acc.seen->insert(std::move(k)).second) continue;
      }
      // count covers non-NULL values, and distinct ones only when `seen` is set; for AVG it is the
      // divisor.
      ++acc.count;
      if (kinds[i] == Kind::kAdd) {
        if (v.kind() != dbf::ValueKind::kNumber) {
          throw EngineError("Type mismatch: " + a.name + "() adds numbers, not " +
                            ToDebugString(v));
        }
        acc.sum += v.number();
        acc.any = true;
      } else if (kinds[i] == Kind::kMinMax) {
        if (!acc.any) {
          acc.best = v;
          acc.any = true;
        } else {
          // A later value replaces best only when it is strictly smaller for MIN or strictly
          // larger for MAX, so among equal values the first one stays.
          int c = CompareValues(v, acc.best, env_.date_format);
          if ((a.name == "MIN" && c < 0) || (a.name == "MAX" && c > 0)) acc.best = v;
        }
      }
    }
  });
  // Without GROUP BY, an empty input still gives one row: COUNT yields 0 and the other aggregates
  // NULL. With GROUP BY, no rows means no groups and no output.
  if (groups.empty() && select_.group_by.empty()) new_group();  // SUM over no rows is NULL
  std::vector<const dbf::Value*> rows(n);
  std::vector<dbf::Value> results(aggregates_.size());
  for (Group& g : groups) {
    for (size_t t = 0; t < n; ++t) rows[t] = g.rep.data() + offsets[t];
    for (size_t i = 0; i < aggregates_.size(); ++i) {
      const Expr& a = *aggregates_[i];
      const Accumulator& acc = g.acc[i];
      if (a.name == "COUNT") {
        results[i] = dbf::Value::Number(static_cast<double>(acc.count));
      } else if (!acc.any) {
        results[i] = dbf::Value();
      } else if (!std::isfinite(acc.sum)) {
        throw EngineError("Number out of range: the " + a.name + " of these rows is too large");
      } else if (a.name == "SUM") {
        results[i] = dbf::Value::Number(acc.sum);
      } else if (a.name == "AVG") {
        // For example, AVG over 2, 4 and NULL has sum 6 and count 2, giving 3.
        results[i] = dbf::Value::Number(acc.sum / static_cast<double>(acc.count));
      } else {
        results[i] = acc.best;
      }
    }
    // The group frame reads grouped columns from rep and aggregate nodes from results, by each
    // node's index. HAVING is tested before emit applies DISTINCT.
    Frame gf;
    gf.rows = rows.data();
    gf.outer = outer;
    gf.aggregates = results.data();
    if (select_.having && !IsTrue(*select_.having, gf, env_)) continue;
    emit(gf);
  }
}

std::shared_ptr<ResultSet> SelectPlan::Materialise(const Frame* outer) {
  std::vector<ColumnInfo> cols = columns_;
  // Hidden outputs get nameless 'C' columns of width 0, so Reserve leaves them for Put.
  for (size_t i = columns_.size(); i < outputs_.size(); ++i) cols.push_back({"", 'C', 0, 0});
  auto rs = std::make_shared<ResultSet>(std::move(cols));
  if (!aggregating_ && !select_.where && core_->table_count() == 1) {
    rs->Reserve(core_->table(0).table.RecordCount());  // every record, less the deleted ones
  }
  Run(outer, [&](const dbf::Value* const* v) { rs->Append(v); });
  // Sorting happens only when there are ORDER BY keys and at least two rows, and when the core has
  // not already delivered the rows in key order through the constructor's hint.
  if (!order_columns_.empty() && rs->size() > 1 && !core_->rows_in_key_order()) {
    // The first key of every row as a number, so that most comparisons
    // need not look at the cells.
    struct Entry {
      uint64_t key;
      uint32_t row;
      bool exact;
    };
    const size_t first = static_cast<size_t>(order_columns_[0]);
    const bool first_descending = order_descending_[0];
    BigVector<Entry> entries(rs->size());
    for (uint32_t r = 0; r < entries.size(); ++r) {
      entries[r].row = r;
      entries[r].key = rs->SortKey(first, r, &entries[r].exact);
    }
    std::string_view df = env_.date_format;
    // stable_sort keeps rows whose keys are fully equal in arrival order. A tie on two exact keys
    // means the first column is settled, so comparing resumes at the second; otherwise the first
    // column is compared in full.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (a.key != b.key) return first_descending ? a.key > b.key : a.key < b.key;
      for (size_t k = a.exact && b.exact ? 1 : 0; k < order_columns_.size(); ++k) {
        int c = rs->CompareCells(static_cast<size_t>(order_columns_[k]), a.row, b.row, df);
        if (c != 0) return order_descending_[k] ? c > 0 : c < 0;
      }
      return false;
    });
    std::vector<uint32_t> perm(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) perm[i] = entries[i].row;
    rs->Reorder(std::move(perm));
  }
  // Hidden columns are dropped only after sorting, since the sort reads them.
  rs->KeepColumns(columns_.size());
  return rs;
}

// ---------------------------------------------------------------- sub-selects

namespace {

// Runs the sub-select for its first column. With no row, *found_out stays false and an empty value
// is returned; a second row throws.
dbf::Value SingleValue(SubqueryCache& c, const Frame* outer, bool* found_out) {
  dbf::Value value;
  bool& found = *found_out;
  found = false;
  c.plan->Run(outer, [&](const dbf::Value* const* v) {
    if (found) throw EngineError("A sub-select used as a value found more than one row");
    value = *v[0];
    found = true;
  });
  return value;
}

}  // namespace

dbf::Value CachedSubqueries::ScalarFound(const Expr& e, const Frame& f, bool* found) {
  SubqueryCache& c = *e.cache;
  // An uncorrelated sub-select runs once, at the first call. Its value and whether it found a row
  // are then reused.
  if (!e.correlated) {
    if (!c.done) {
      c.scalar = SingleValue(c, &f, &c.scalar_rows);
      c.done = true;
    }
    *found = c.scalar_rows;
    return c.scalar;
  }
  // Without a key, a correlated sub-select is re-run against the current outer frame on every
  // call.
  if (!c.inner_key) return SingleValue(c, &f, found);
  // With a key, the sub-select is run once without an outer frame and indexed by its key column.
  // Each call then evaluates the outer-side key in a frame whose only context is the current row,
  // as outer.
  Keyed(e);
  *found = false;
  Frame sub;
  sub.outer = &f;
  dbf::Value k = Eval(*c.outer_key, sub, c.plan->core().env());
  // A NULL key matches nothing, because NULL keys are never indexed.
  if (k.is_null()) return dbf::Value();
  std::string key;
  AppendKey(key, k);
  uint32_t found_key = c.keyed.Find(key);
  if (found_key == KeyIndex::kNone) return dbf::Value();
  // More than one row sharing the key leaves no single value for this outer row.
  if (c.keyed.Count(found_key) > 1) {
    throw EngineError("A sub-select used as a value found more than one row for " +
                      ToDebugString(k));
  }
  *found = true;
  return c.values[c.keyed.First(found_key)];
}

// Builds the key index once. Each non-NULL key from column key_at maps to the row's position in
// `values`, which holds the row's first column; `done` short-circuits later calls.
const SubqueryCache& CachedSubqueries::Keyed(const Expr& e) {
  SubqueryCache& c = *e.cache;
  if (c.done) return c;
  size_t key_at = c.key_at;
  std::string key;
  c.plan->Run(nullptr, [&](const dbf::Value* const* v) {
    const dbf::Value& k = *v[key_at];
    if (k.is_null()) return;
    key.clear();
    AppendKey(key, k);
    c.keyed.Add(key, static_cast<uint32_t>(c.values.size()));
    c.values.push_back(*v[0]);
    c.key_values.push_back(k);
  });
  c.done = true;
  return c;
}

// Three-valued IN: true on a match, false when there is no match and no NULL, and std::nullopt
// otherwise. So 3 against {1, NULL} gives nullopt, 3 against an empty result gives false, and NULL
// against a non-empty result gives nullopt.
std::optional<bool> CachedSubqueries::Contains(const Expr& e, const dbf::Value& v, const Frame& f) {
  SubqueryCache& c = *e.cache;
  std::string key;
  AppendKey(key, v);
  if (!e.correlated) {
    if (!c.done) {
      // One run collects the distinct non-NULL first-column keys into `set` and notes whether a
      // NULL appeared.
      c.plan->Run(&f, [&](const dbf::Value* const* row) {
        if (row[0]->is_null()) {
          c.set_has_null = true;
          return;
        }
        std::string k;
        AppendKey(k, *row[0]);
        bool added;
        c.set.Intern(k, &added);
      });
      c.done = true;
    }
    if (v.is_null()) {
      if (c.set.key_count() == 0 && !c.set_has_null) return false;
      return std::nullopt;
    }
    if (c.set.Find(key) != KeyIndex::kNone) return true;
    if (c.set_has_null) return std::nullopt;
    return false;
  }
  bool found = false;
  bool has_null = false;
  bool any = false;
  // Re-run for this outer frame. After a match, later rows are still read and may set has_null,
  // which does not change a true result.
  c.plan->Run(&f, [&](const dbf::Value* const* row) {
    any = true;
    if (row[0]->is_null()) {
      has_null = true;
    } else if (!found && !v.is_null()) {
      std::string k;
      AppendKey(k, *row[0]);
      found = k == key;
    }
  });
  // No rows makes IN false even for a NULL value, as in the uncorrelated branch.
  if (!any) return false;
  if (v.is_null()) return std::nullopt;
  if (found) return true;
  if (has_null) return std::nullopt;
  return false;
}

}  // namespace lumi::sql
