// A stored query's tree rendered as SQLite SQL, and the SQL functions the views call. The tree
// comes from the layer's parser; nothing of the query's text reaches SQLite except as rendered
// here from the tree: names quoted (and checked by the layer's name rule), literals written
// as SQLite literals, functions only from the table below.
#include "platform/db/import_access_view_sql.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/db/database.h"
#include "platform/db/sql_names.h"
#include "platform/db/sql_parser.h"
#include "platform/db/sqlite_backend.h"
#include "platform/vb/rounding.h"
#include "platform/vb/strings.h"
#include "platform/vb/types.h"

namespace db::access {
namespace {

using sql::Expr;
using sql::FromItem;

// A SQLite text literal.
std::string QuoteText(const std::string& text) {
    // Each single quote is doubled, SQLite's escape inside a text literal, so O'Neil becomes
    // 'O''Neil' and the query's text cannot end the literal early.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A name of the query as SQLite gets it: checked by the layer's rule, then quoted.
std::string QuotedName(const std::string& name, NameKind kind) {
    // The call's result is discarded: it is made only so that the layer's name rule throws before
    // the name is quoted for SQLite.
    QuotedPlainName(name, kind);  // db::Error 3125 for a name that cannot be quoted
    return sqlite::QuoteName(name);
}

// A function a query may call: what the view calls, the arguments it takes, and whether it is
// one of ours (given the query's name last, for its errors) or SQLite's own.
struct Function {
    // The name the rendered SQL calls, either a built-in of SQLite or one registered by
    // RegisterJetFunctions under the same jet_ name.
    const char* sqlite;
    // The argument counts as the query writes them, before the query's name is added for the
    // functions that are ours.
    int minArgs, maxArgs;
    bool ours;
};

// Keyed by the upper-cased Jet name, so a call is found whatever its case. Call and the
// constructor's walk both refuse any name missing from this map.
const std::map<std::string, Function>& Functions() {
    static const std::map<std::string, Function> functions{
        {"ABS", {"abs", 1, 1, false}},         {"UCASE", {"upper", 1, 1, false}},   {"LCASE", {"lower", 1, 1, false}},
        {"LEN", {"length", 1, 1, false}},      {"TRIM", {"trim", 1, 1, false}},     {"LTRIM", {"ltrim", 1, 1, false}},
        {"RTRIM", {"rtrim", 1, 1, false}},     {"CCUR", {"jet_ccur", 1, 1, true}},  {"CDBL", {"jet_cdbl", 1, 1, true}},
        {"CLNG", {"jet_clng", 1, 1, true}},    {"CINT", {"jet_cint", 1, 1, true}},  {"INT", {"jet_int", 1, 1, true}},
        {"FIX", {"jet_fix", 1, 1, true}},      {"YEAR", {"jet_year", 1, 1, true}},  {"MONTH", {"jet_month", 1, 1, true}},
        {"DAY", {"jet_day", 1, 1, true}},      {"IIF", {"jet_iif", 3, 3, true}},    {"LEFT", {"jet_left", 2, 2, true}},
        {"RIGHT", {"jet_right", 2, 2, true}},  {"MID", {"jet_mid", 2, 3, true}},
    };
    return functions;
}

// Every refusal carries kNotSupported and names both the query and the construct it cannot run.
[[noreturn]] void Refuse(const std::string& query, const std::string& what) {
    throw Error(errnum::kNotSupported,
                fmt::format("The query '{}' cannot be opened: it uses {}, which cannot be run here.", query, what));
}

// "Forms!F!C" or a declared parameter: a value the query is given when it runs.
[[noreturn]] void Parameters(const std::string& query, size_t count, const std::string& asked) {
    // count is the number of values the query asks for: one for a form reference met in the tree,
    // or every declared parameter.
    throw Error(errnum::kTooFewParameters,
                fmt::format("Too few parameters. Expected {}: the query '{}' asks for {} when it runs, and a "
                            "parameter query cannot be opened here.",
                            count, query, asked));
}

// The parser's and the name rule's errors with the query named; a text outside the grammar is
// a query that cannot be run here.
Error Named(const std::string& query, const Error& e) {
    // Syntax and invalid-SQL errors from the parser become kNotSupported, because the query text
    // is valid Jet that this grammar does not cover. Every other number is kept, and the message
    // gains the query's name.
    const int number = e.number() == errnum::kSyntaxError || e.number() == errnum::kInvalidSql ? errnum::kNotSupported
                                                                                                : e.number();
    return Error(number, fmt::format("The query '{}' cannot be opened: {}", query, e.description()));
}

std::string LikePattern(const std::string& jet) {
    std::string out;
    // Jet's wildcards are mapped to SQLite's: "*" to "%" and "?" to "_", so A*? becomes A%_. Every
    // other character passes through unchanged.
    for (char c : jet) out += c == '*' ? '%' : c == '?' ? '_' : c;
    return out;
}

// Every part of a select and its subqueries, for the checks and the names of its sources.
template <class Visit>
void Walk(const Expr& e, const Visit& visit);

// The visitor is called with FromItem nodes and Expr nodes, so callers tell the two apart with if
// constexpr. A join node is visited before its two sides and its ON condition.
template <class Visit>
void Walk(const FromItem& f, const Visit& visit) {
    visit(f);
    for (const FromItem& side : f.sides) Walk(side, visit);
    if (f.on) Walk(*f.on, visit);
}

template <class Visit>
void Walk(const sql::Select& s, const Visit& visit) {
    // A star item has no expression to visit.
    for (const sql::SelectItem& item : s.items)
        if (!item.star) Walk(item.expr, visit);
    for (const FromItem& f : s.sources) Walk(f, visit);
    if (s.where) Walk(*s.where, visit);
    for (const Expr& g : s.groupBy) Walk(g, visit);
    if (s.having) Walk(*s.having, visit);
    for (const sql::OrderItem& o : s.orderBy) Walk(o.expr, visit);
}

template <class Visit>
void Walk(const Expr& e, const Visit& visit) {
    // The node itself comes first, then its arguments, then any subquery it holds, so nested
    // selects are reached from within expressions.
    visit(e);
    for (const Expr& a : e.args) Walk(a, visit);
    if (e.subquery) Walk(*e.subquery, visit);
}

// The tables of a FROM item, left to right.
void Leaves(const FromItem& f, std::vector<const FromItem*>& out) {
    // Only join-free items are tables; a join node contributes only the tables found below its
    // sides.
    if (f.join == FromItem::Join::None) out.push_back(&f);
    for (const FromItem& side : f.sides) Leaves(side, out);
}

bool HasAggregate(const Expr& e) {
    // Only the expression's arguments are searched, not its subqueries, so an aggregate inside a
    // subquery does not make the outer select grouped.
    if (e.kind == Expr::Kind::Aggregate) return true;
    return std::any_of(e.args.begin(), e.args.end(), HasAggregate);
}

// Jet's numeric types from least to most precise, for the type of an arithmetic result.
int Precision(FieldType t) {
    // A higher rank wins in arithmetic, and Boolean ranks the same as Byte. Returning 0 marks a
    // type that is not numeric, such as Text or Date, and makes the caller give up on typing the
    // expression.
    switch (t) {
        case dbBoolean:
        case dbByte: return 1;
        case dbInteger: return 2;
        case dbLong: return 3;
        case dbSingle: return 4;
        case dbDouble: return 5;
        case dbCurrency: return 6;
        default: return 0;
    }
}

// A type known for certain, with the size JetFieldSize gives for that type.
DeclaredType Typed(FieldType t) { return {t, true, JetFieldSize(t, 0)}; }

class Renderer {
public:
    // query_ and lookup_ are kept as references, so a Renderer must not outlive the name and the
    // lookup it is given. StoredView::Render builds it only as a temporary.
    Renderer(const std::string& query, const SourceLookup& lookup) : query_(query), lookup_(lookup) {}

    // The tables and queries a select sees: by alias or name (upper-cased), the source's name.
    struct Scope {
        // Pairs of the upper-cased alias or table name as FROM shows it, and the real source name
        // that the lookup understands.
        std::vector<std::pair<std::string, std::string>> visible;
        // The enclosing select's scope, which lets a correlated subquery resolve the outer query's
        // names.
        const Scope* outer = nullptr;
    };

    // Renders the top-level select. Stars are expanded through the lookup, because Jet's column
    // names and types must be known. The result keeps Jet's TOP ties and DISTINCTROW meaning,
    // which SQLite lacks.
    ViewSql View(const sql::Select& s) {
        Scope scope = ScopeOf(s, nullptr);
        ViewSql out;
        // The output columns: "*" and "T.*" as the columns they stand for.
        struct Item {
            std::string sql;
            std::string plain, qualified;  // a column's own name, and "T.C"
            std::string alias;
            DeclaredType type;
        };
        std::vector<Item> items;
        std::vector<std::string> outputSources;  // upper-cased visible names whose fields are output
        bool outputKnown = true;
        for (const sql::SelectItem& item : s.items) {
            if (item.star) {
                for (const auto& [visible, table] : scope.visible) {
                    // T.* keeps only the source whose visible name matches T, compared
                    // upper-cased; a bare * takes every source in FROM order.
                    if (item.starOf && vb::UCase(item.starOf->text) != visible) continue;
                    const SourceInfo info = Source(table);
                    const std::string shown = ShownName(s, visible);
                    // Each column is qualified with the name FROM shows, so a column present in
                    // two tables stays unambiguous.
                    for (size_t c = 0; c < info.columns.size(); ++c)
                        items.push_back({QuotedName(shown, NameKind::Table) + "." +
                                             QuotedName(info.columns[c], NameKind::Field),
                                         info.columns[c], shown + "." + info.columns[c], "", info.types[c]});
                    // Star outputs count toward DISTINCTROW: every field of this source is output.
                    outputSources.push_back(visible);
                }
                // Reached when T.* names no source of FROM, for example Orders.* over FROM
                // Customers.
                if (item.starOf && std::find(outputSources.begin(), outputSources.end(),
                                             vb::UCase(item.starOf->text)) == outputSources.end())
                    throw Error(errnum::kNoSuchTable,
                                fmt::format("The query '{}' cannot be opened: it reads '{}.*', and '{}' is not a table "
                                            "of its FROM clause.",
                                            query_, item.starOf->text, item.starOf->text));
                continue;
            }
            // A type that cannot be derived becomes a default DeclaredType instead of stopping the
            // render.
            Item it{Render(item.expr, scope), "", "", item.alias, TypeOf(item.expr, scope).value_or(DeclaredType{})};
            if (item.expr.kind == Expr::Kind::Column) {
                it.plain = item.expr.name.text;
                // qualified is used only when two output columns share the same plain name.
                it.qualified = item.expr.qualifier ? item.expr.qualifier->text + "." + it.plain : it.plain;
            }
            // Records which sources the item's columns come from. A single column whose owner
            // cannot be found marks the output as unknown, and the DISTINCTROW rewrite is then
            // skipped.
            Walk(item.expr, [&](const auto& part) {
                if constexpr (std::is_same_v<std::decay_t<decltype(part)>, Expr>) {
                    if (part.kind != Expr::Kind::Column) return;
                    if (auto visible = Owner(part, scope)) outputSources.push_back(*visible);
                    else outputKnown = false;
                }
            });
            items.push_back(std::move(it));
        }
        // Reached when the select has no items, or when its stars expand over sources that have no
        // columns.
        if (items.empty()) Refuse(query_, "no output column");
        // Jet's names: an alias, a column's own name ("T.C" when another output column has that
        // name too), else Expr1000, Expr1001, ...
        int expr = 1000;
        // Example with items T.Name, U.Name, A+B, and C AS X: the two Names collide, so they
        // become T.Name and U.Name. A+B becomes Expr1000, and the last item is X. The counter only
        // advances for items that have neither an alias nor a plain name.
        for (size_t i = 0; i < items.size(); ++i) {
            std::string name = items[i].alias;
            if (name.empty() && items[i].plain.empty()) name = "Expr" + std::to_string(expr++);
            if (name.empty()) {
                name = items[i].plain;
                for (size_t j = 0; j < items.size(); ++j)
                    if (j != i && items[j].alias.empty() && vb::UCase(items[j].plain) == vb::UCase(items[i].plain))
                        name = items[i].qualified;
            }
            out.columns.push_back(name);
            out.types.push_back(items[i].type);
        }
        std::string list, outer;
        for (size_t i = 0; i < items.size(); ++i) {
            // list carries the expressions with their Jet names for the inner select. outer
            // carries only the names, so wrapping selects can drop their helper columns.
            list += (i ? ", " : "") + items[i].sql + " AS " + QuotedName(out.columns[i], NameKind::Field);
            outer += (i ? ", " : "") + QuotedName(out.columns[i], NameKind::Field);
        }
        const std::string body = Body(s, scope);
        const std::string order = Order(s, scope);

        // DISTINCTROW: one row per record of the tables whose fields are output. It changes
        // nothing where every table's fields are output, or where the query groups.
        std::vector<const FromItem*> leaves;
        // The number of tables in FROM, which is compared with the number of sources whose fields
        // are output.
        for (const FromItem& f : s.sources) Leaves(f, leaves);
        std::sort(outputSources.begin(), outputSources.end());
        outputSources.erase(std::unique(outputSources.begin(), outputSources.end()), outputSources.end());
        // DISTINCTROW is dropped for a grouped query, because grouping already yields one row per
        // group.
        bool grouped = !s.groupBy.empty() || s.having;
        for (const sql::SelectItem& item : s.items) grouped = grouped || (!item.star && HasAggregate(item.expr));
        // Example: FROM A INNER JOIN B selecting only A.x gives one output source against two
        // tables. The rewrite then keeps one row per A record, even when several B rows match it.
        if (s.distinctRow && !s.distinct && !grouped && outputKnown && outputSources.size() < leaves.size()) {
            std::string keys;
            for (const std::string& visible : outputSources) {
                const std::string table = Table(visible, scope);
                const SourceInfo info = Source(table);
                const std::string shown = QuotedName(ShownName(s, visible), NameKind::Table);
                // A stored table is keyed by its rowid. A source that is a query has no rowid, so
                // all of its columns form the key.
                if (info.table) {
                    keys += (keys.empty() ? "" : ", ") + shown + ".rowid";
                } else {
                    for (const std::string& c : info.columns)
                        keys += (keys.empty() ? "" : ", ") + shown + "." + QuotedName(c, NameKind::Field);
                }
            }
            // Reached when the output holds only constants; partitioning by NULL puts every row in
            // one partition, so a single row is kept.
            if (keys.empty()) keys = "NULL";
            std::string inner = "SELECT " + list + ", row_number() OVER (PARTITION BY " + keys + ") AS \"~row\"";
            // The order is captured as a rank inside the subquery, because ordering inside a FROM
            // subquery does not decide the outer result's order; the outer ORDER BY "~rank"
            // restores it.
            if (!order.empty()) inner += ", rank() OVER (ORDER BY " + order + ") AS \"~rank\"";
            out.select = "SELECT " + outer + " FROM (" + inner + body + ") WHERE \"~row\" = 1" +
                         (order.empty() ? "" : " ORDER BY \"~rank\"") + (s.top.empty() ? "" : " LIMIT " + s.top);
            return out;
        }
        const std::string select = s.distinct ? "SELECT DISTINCT " : "SELECT ";
        if (s.top.empty()) {
            out.select = select + list + body + (order.empty() ? "" : " ORDER BY " + order);
        } else if (order.empty() || s.distinct) {
            out.select = select + list + body + (order.empty() ? "" : " ORDER BY " + order) + " LIMIT " + s.top;
        } else {
            // Jet's TOP n keeps the rows that tie with the n-th in the order: the rows ranked n
            // or better.
            out.select = "SELECT " + outer + " FROM (SELECT " + list + ", rank() OVER (ORDER BY " + order +
                         ") AS \"~rank\"" + body + ") WHERE \"~rank\" <= " + s.top + " ORDER BY \"~rank\"";
        }
        return out;
    }

private:
    // A subquery: its own scope, with the outer query's names seen through it.
    std::string Subselect(const sql::Select& s, const Scope& outer) {
        // A subquery's names are checked against its own FROM first, then against the enclosing
        // scopes in turn.
        const Scope scope = ScopeOf(s, &outer);
        std::string out = s.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (size_t i = 0; i < s.items.size(); ++i) {
            const sql::SelectItem& item = s.items[i];
            out += i ? ", " : "";
            // A star is left for SQLite to expand, with no lookup, because the subquery's columns
            // never become the view's columns.
            if (item.star) out += item.starOf ? QuotedName(item.starOf->text, NameKind::Table) + ".*" : "*";
            else out += Render(item.expr, scope);
        }
        const std::string order = Order(s, scope);
        // Here TOP is a plain LIMIT even with an order, unlike the top-level select, which keeps
        // ties.
        return out + Body(s, scope) + (order.empty() ? "" : " ORDER BY " + order) +
               (s.top.empty() ? "" : " LIMIT " + s.top);
    }

    static Scope ScopeOf(const sql::Select& s, const Scope* outer) {
        Scope scope;
        scope.outer = outer;
        std::vector<const FromItem*> leaves;
        for (const FromItem& f : s.sources) Leaves(f, leaves);
        for (const FromItem* f : leaves)
            scope.visible.emplace_back(vb::UCase(f->alias.empty() ? f->table.text : f->alias), f->table.text);
        return scope;
    }

    // The alias or name as FROM writes it.
    static std::string ShownName(const sql::Select& s, const std::string& visible) {
        // Maps an upper-cased visible name back to its spelling in FROM. When nothing matches, the
        // upper-cased text itself is returned.
        std::vector<const FromItem*> leaves;
        for (const FromItem& f : s.sources) Leaves(f, leaves);
        for (const FromItem* f : leaves) {
            const std::string& shown = f->alias.empty() ? f->table.text : f->alias;
            if (vb::UCase(shown) == visible) return shown;
        }
        return visible;
    }

    static std::string Table(const std::string& visible, const Scope& scope) {
        // Searches the scope chain outward, innermost first. A name no scope knows is returned
        // unchanged and left to the lookup to accept or refuse.
        for (const Scope* sc = &scope; sc; sc = sc->outer)
            for (const auto& [v, table] : sc->visible)
                if (v == visible) return table;
        return visible;
    }

    SourceInfo Source(const std::string& table) const {
        // With no lookup set, every source counts as unknown and is refused.
        std::optional<SourceInfo> info = lookup_ ? lookup_(table) : std::nullopt;
        if (!info)
            throw Error(errnum::kNoSuchTable,
                        fmt::format("The query '{}' cannot be opened: it reads '{}', which is neither a table nor a "
                                    "query of the file.",
                                    query_, table));
        // Padded or cut to one type per column, so callers can index types by column position; the
        // added types are default DeclaredType values.
        info->types.resize(info->columns.size());
        return *info;
    }

    // The source a column belongs to (upper-cased visible name): its qualifier, or the one table
    // of the nearest scope that has a column of that name; nothing when that is not known.
    std::optional<std::string> Owner(const Expr& column, const Scope& scope) const {
        // A qualifier is taken as the owner without checking it against the scope.
        if (column.qualifier) return vb::UCase(column.qualifier->text);
        for (const Scope* sc = &scope; sc; sc = sc->outer) {
            std::optional<std::string> found;
            for (const auto& [visible, table] : sc->visible) {
                const std::optional<SourceInfo> info = lookup_ ? lookup_(table) : std::nullopt;
                // A source the lookup cannot describe ends the search completely: the owner is
                // then unknown, and no outer scope is tried.
                if (!info) return std::nullopt;
                for (const std::string& c : info->columns)
                    if (sql::SameName(c, column.name.text)) {
                        if (found) return std::nullopt;  // ambiguous: SQLite will say so
                        found = visible;
                    }
            }
            // The nearest scope holding the column wins, so a subquery's own table hides an outer
            // table with a column of the same name.
            if (found) return found;
        }
        return std::nullopt;
    }

    // The Jet type of an expression; nothing where its values decide.
    std::optional<DeclaredType> TypeOf(const Expr& e, const Scope& scope) const {
        // An empty result means the type cannot be known before the values are seen; View then
        // uses a default DeclaredType.
        switch (e.kind) {
            case Expr::Kind::Column: {
                const auto owner = Owner(e, scope);
                if (!owner) return std::nullopt;
                const std::optional<SourceInfo> info = lookup_ ? lookup_(Table(*owner, scope)) : std::nullopt;
                if (!info) return std::nullopt;
                for (size_t c = 0; c < info->columns.size() && c < info->types.size(); ++c)
                    if (sql::SameName(info->columns[c], e.name.text) && info->types[c].typed) return info->types[c];
                return std::nullopt;
            }
            case Expr::Kind::Literal:
                switch (e.literal.kind()) {
                    case Value::Kind::Integer:
                    // Both integer literal kinds count as Long.
                    case Value::Kind::Long: return Typed(dbLong);
                    case Value::Kind::Double: return Typed(dbDouble);
                    case Value::Kind::Date: return Typed(dbDate);
                    case Value::Kind::Text: return Typed(dbText);
                    default: return std::nullopt;
                }
            case Expr::Kind::Concat: return Typed(dbText);
            case Expr::Kind::Negate: return TypeOf(e.args[0], scope);
            case Expr::Kind::Aggregate: {
                // Count is always Long. Min and Max keep the argument's type, and Sum or Avg of
                // Currency stay Currency. Avg of anything else is Double. Sum of Byte, Integer or
                // Long gives Long; Sum of Single or Double gives Double.
                if (e.fn == sql::AggregateFn::Count) return Typed(dbLong);
                const auto arg = TypeOf(e.args[0], scope);
                if (!arg) return std::nullopt;
                if (e.fn == sql::AggregateFn::Min || e.fn == sql::AggregateFn::Max) return arg;
                if (arg->type == dbCurrency) return Typed(dbCurrency);
                if (e.fn == sql::AggregateFn::Avg) return Typed(dbDouble);
                const int p = Precision(arg->type);
                return p == 0 ? std::nullopt : std::optional<DeclaredType>(Typed(p <= 3 ? dbLong : dbDouble));
            }
            // Examples: Integer + Long gives Long, and Byte + Byte gives Integer. Integer /
            // Integer gives Double, while Currency / Long stays Currency. Long MOD Long gives
            // Long, and Date + Long gives Date. Date / Long and any text operand are left untyped.
            case Expr::Kind::Arith: {
                FieldType result = dbByte;
                bool date = false;
                for (size_t i = 0; i < e.args.size(); ++i) {
                    const auto t = TypeOf(e.args[i], scope);
                    if (!t) return std::nullopt;
                    if (t->type == dbDate) {
                        date = true;
                        continue;
                    }
                    if (Precision(t->type) == 0) return std::nullopt;
                    if (Precision(t->type) > Precision(result)) result = t->type;
                    if (i > 0 && e.ops[i - 1] == "/" && result != dbCurrency) result = dbDouble;
                }
                const bool divides = std::find(e.ops.begin(), e.ops.end(), "/") != e.ops.end();
                const bool mod = std::find(e.ops.begin(), e.ops.end(), "MOD") != e.ops.end();
                if (date) return divides || mod ? std::nullopt : std::optional<DeclaredType>(Typed(dbDate));
                // MOD gives Integer when every operand is at most Integer (Boolean and Byte
                // included), and Long otherwise.
                if (mod) return Typed(Precision(result) <= 2 ? dbInteger : dbLong);
                if (divides && result != dbCurrency) return Typed(dbDouble);
                if (result == dbBoolean || result == dbByte) result = dbInteger;
                return Typed(result);
            }
            case Expr::Kind::Call: {
                const std::string f = vb::UCase(e.name.text);
                if (f == "CCUR") return Typed(dbCurrency);
                if (f == "CDBL") return Typed(dbDouble);
                if (f == "CLNG" || f == "LEN") return Typed(dbLong);
                if (f == "CINT" || f == "YEAR" || f == "MONTH" || f == "DAY") return Typed(dbInteger);
                // These keep their argument's type, so Int of a Currency column is typed Currency.
                if (f == "INT" || f == "FIX" || f == "ABS") return TypeOf(e.args[0], scope);
                if (f == "IIF") {
                    const auto a = TypeOf(e.args[1], scope), b = TypeOf(e.args[2], scope);
                    // Iif is typed only when both branches have the same known type; the
                    // condition's type does not matter.
                    if (a && b && a->type == b->type) return a;
                    return std::nullopt;
                }
                // Every function left in the map returns text (UCase, Trim, Left, Mid and the
                // others).
                return Typed(dbText);  // the text functions
            }
            default: return std::nullopt;
        }
    }

    // FROM ... WHERE ... GROUP BY ... HAVING ...
    std::string Body(const sql::Select& s, const Scope& scope) {
        std::string out = " FROM ";
        // Tables separated by commas are written as SQLite's comma joins.
        for (size_t i = 0; i < s.sources.size(); ++i) out += (i ? ", " : "") + From(s.sources[i], scope);
        if (s.where) out += " WHERE " + Render(*s.where, scope);
        // Jet groups texts without regard to case (a number is not touched by it).
        for (size_t i = 0; i < s.groupBy.size(); ++i)
            out += (i ? ", " : " GROUP BY ") + Render(s.groupBy[i], scope) + " COLLATE NOCASE";
        if (s.having) out += " HAVING " + Render(*s.having, scope);
        return out;
    }

    // Jet orders texts letters first, then accents, then case.
    std::string Order(const sql::Select& s, const Scope& scope) {
        std::string out;
        for (size_t i = 0; i < s.orderBy.size(); ++i)
            out += (i ? ", " : "") + Render(s.orderBy[i].expr, scope) + " COLLATE jet_text" +
                   (s.orderBy[i].descending ? " DESC" : "");
        return out;
    }

    // Every table name of the view and of its subqueries is written here. A name the file does
    // not know would reach SQLite's own tables and functions (sqlite_master, pragma_...), so it
    // is refused whatever the query selects of it.
    std::string From(const FromItem& f, const Scope& scope) {
        if (f.join == FromItem::Join::None) {
            // Checks the name before emitting it. An alias, when present, is checked too.
            std::string out = QuotedName(f.table.text, NameKind::Table);
            if (!f.alias.empty()) out += " AS " + QuotedName(f.alias, NameKind::Table);
            // Called for its refusal only, so every table in FROM and in subqueries must be a
            // source the lookup knows.
            Source(f.table.text);
            return out;
        }
        const char* join = f.join == FromItem::Join::Left    ? " LEFT JOIN "
                           : f.join == FromItem::Join::Right ? " RIGHT JOIN "
                                                             : " INNER JOIN ";
        auto side = [&](const FromItem& x) {
            // A nested join is parenthesized, which gives the nesting (A INNER JOIN B ON ...) LEFT
            // JOIN C ON ...
            return x.join == FromItem::Join::None ? From(x, scope) : "(" + From(x, scope) + ")";
        };
        return side(f.sides[0]) + join + side(f.sides[1]) + " ON " + Render(*f.on, scope);
    }

    std::string Render(const Expr& e, const Scope& scope) {
        auto list = [&](size_t from, const char* separator) {
            std::string out;
            // Joins the arguments from index from onward; InList starts at 1 because argument 0 is
            // the tested value.
            for (size_t i = from; i < e.args.size(); ++i) out += (i > from ? separator : "") + Render(e.args[i], scope);
            return out;
        };
        // Used only by Like, Between and the In forms, which place NOT before their keyword.
        const std::string no = e.negated ? " NOT" : "";
        switch (e.kind) {
            case Expr::Kind::Column:
                return (e.qualifier ? QuotedName(e.qualifier->text, NameKind::Table) + "." : "") +
                       QuotedName(e.name.text, NameKind::Field);
            case Expr::Kind::Literal: return Literal(e.literal);
            case Expr::Kind::Null: return "NULL";
            case Expr::Kind::Aggregate: {
                // Indexed by the enum's value of e.fn, so this list must follow the order of
                // sql::AggregateFn.
                static const char* const names[] = {"count", "sum", "max", "min", "avg"};
                return std::string(names[int(e.fn)]) + "(" + (e.star ? "*" : Render(e.args[0], scope)) + ")";
            }
            case Expr::Kind::Compare:
                return "(" + Render(e.args[0], scope) + " " + sql::CompareOpText(e.op) + " " + Render(e.args[1], scope) +
                       ")";
            case Expr::Kind::And: return "(" + list(0, " AND ") + ")";
            case Expr::Kind::Or: return "(" + list(0, " OR ") + ")";
            case Expr::Kind::Not: return "(NOT " + Render(e.args[0], scope) + ")";
            case Expr::Kind::IsNull: return "(" + Render(e.args[0], scope) + " IS NULL)";
            case Expr::Kind::IsNotNull: return "(" + Render(e.args[0], scope) + " IS NOT NULL)";
            case Expr::Kind::Arith: {
                std::string out = "(" + Render(e.args[0], scope);
                for (size_t i = 1; i < e.args.size(); ++i) {
                    const std::string& op = e.ops[i - 1];
                    // Jet divides as floating point; SQLite divides whole numbers as whole
                    // numbers, and the copy keeps 14.0 in a currency column as 14.
                    out += op == "/" ? " * 1.0 / " : op == "MOD" ? " % " : " " + op + " ";
                    out += Render(e.args[i], scope);
                }
                return out + ")";
            }
            // "&" goes to jet_concat, so a Null operand counts as "" and does not make the whole
            // result Null.
            case Expr::Kind::Concat: return "jet_concat(" + list(0, ", ") + ")";
            case Expr::Kind::Negate: return "(- " + Render(e.args[0], scope) + ")";
            case Expr::Kind::Call: return Call(e, scope);
            case Expr::Kind::Like: {
                const Expr& pattern = e.args[1];
                // Only a text literal can be translated ahead of time; a column or parameter used
                // as the pattern is refused.
                if (pattern.kind != Expr::Kind::Literal || pattern.literal.kind() != Value::Kind::Text)
                    Refuse(query_, fmt::format("Like with a pattern that is not a text ({})", pattern.text));
                return "(" + Render(e.args[0], scope) + no + " LIKE " + QuoteText(LikePattern(pattern.literal.AsText())) +
                       ")";
            }
            case Expr::Kind::Between:
                return "(" + Render(e.args[0], scope) + no + " BETWEEN " + Render(e.args[1], scope) + " AND " +
                       Render(e.args[2], scope) + ")";
            // "x In (...)" compares by the collation of x alone: texts without regard to case.
            case Expr::Kind::InList:
                // COLLATE NOCASE on the left operand makes the comparison of every list member
                // ignore case.
                return "(" + Render(e.args[0], scope) + " COLLATE NOCASE" + no + " IN (" + list(1, ", ") + "))";
            case Expr::Kind::InSelect:
                return "(" + Render(e.args[0], scope) + " COLLATE NOCASE" + no + " IN (" + Subselect(*e.subquery, scope) +
                       "))";
            case Expr::Kind::Exists: return "(EXISTS (" + Subselect(*e.subquery, scope) + "))";
            case Expr::Kind::Subquery: return "(" + Subselect(*e.subquery, scope) + ")";
            // Parameters never returns, so this case does not fall through to the refusal below.
            case Expr::Kind::Reference: Parameters(query_, 1, e.text);
        }
        // Every kind not handled above ends up here and is refused with its text.
        Refuse(query_, fmt::format("'{}'", e.text));
    }

    std::string Call(const Expr& e, const Scope& scope) {
        // A bracketed name such as [Left] is taken as something other than a function, so it is
        // never found in the map.
        const auto f = e.name.bracketed ? Functions().end() : Functions().find(vb::UCase(e.name.text));
        if (f == Functions().end())
            throw Error(3085, fmt::format("Undefined function '{}' in expression: the query '{}' calls a function "
                                          "that cannot be run here.",
                                          e.name.text, query_));
        const int n = int(e.args.size());
        if (n < f->second.minArgs || n > f->second.maxArgs)
            Refuse(query_, fmt::format("{} with {} argument{}", e.name.text, n, n == 1 ? "" : "s"));
        std::string out = std::string(f->second.sqlite) + "(";
        for (int i = 0; i < n; ++i) out += (i ? ", " : "") + Render(e.args[size_t(i)], scope);
        // Example: LEFT(x, 2) in query Q becomes jet_left(x, 2, 'Q'); the extra argument lets an
        // evaluation error name the query.
        if (f->second.ours) out += ", " + QuoteText(query_);
        return out + ")";
    }

    static std::string Literal(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::Boolean: return v.AsBool() ? "1" : "0";
            case Value::Kind::Integer:
            // Integers are written without a decimal point, so SQLite stores them as integers.
            case Value::Kind::Long: return std::to_string(int64_t(v.ToDouble()));
            // Seventeen significant digits give back the same double when SQLite reads the
            // literal.
            case Value::Kind::Double: return fmt::format("{:.17g}", v.AsDoubleValue());
            // A date is written as the quoted text that the file's dates are stored as.
            case Value::Kind::Date: return QuoteText(DateStorageText(v.AsDate().serial));
            // A text literal carries NOCASE, so a comparison with it ignores case as Jet's does.
            case Value::Kind::Text: return QuoteText(v.AsText()) + " COLLATE NOCASE";
            default: return "NULL";
        }
    }

    const std::string& query_;
    const SourceLookup& lookup_;
};

}  // namespace

// Everything that can be refused without the lookup is checked here, in a fixed order: kind,
// parameters, unknown parts, tables, parsing, TOP PERCENT, and then the tree walk.
StoredView::StoredView(const StoredQuery& q) : name_(q.name) {
    if (q.kind != QueryKind::Select)
        throw Error(errnum::kNotSupported,
                    fmt::format("The query '{}' cannot be opened: it is {}, and only the select queries of an "
                                "Access file are run here.",
                                q.name, KindName(q.kind)));
    if (!q.parameters.empty()) {
        std::string asked;
        // Example: parameters Start and End give "[Start], [End]" and a count of 2.
        for (const std::string& p : q.parameters) asked += (asked.empty() ? "[" : "], [") + p;
        Parameters(q.name, q.parameters.size(), asked + "]");
    }
    if (!q.unknownAttributes.empty()) Refuse(q.name, fmt::format("a part of kind {}", q.unknownAttributes[0]));
    if (q.tables.empty()) Refuse(q.name, "no table");
    try {
        // The query is printed back as Jet SQL and then parsed, so the tree comes from the same
        // grammar for every query.
        select_ = sql::ParseStoredSelect(SelectSql(q));
    } catch (const Error& e) {
        throw Named(q.name, e);
    }
    if (select_.topPercent) Refuse(q.name, "TOP ... PERCENT");
    // What cannot run is refused before anything is made: the functions, the references to a
    // form, the Like patterns; and the names of the sources are gathered.
    Walk(select_, [&](const auto& part) {
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, FromItem>) {
            // Gathers the names of leaf tables once each, in first-seen order. The comparison is
            // exact, so different cases of the same name are kept as separate entries.
            if (part.join == FromItem::Join::None &&
                std::find(sources_.begin(), sources_.end(), part.table.text) == sources_.end())
                sources_.push_back(part.table.text);
        } else {
            if (part.kind == Expr::Kind::Reference) Parameters(q.name, 1, part.text);
            if (part.kind == Expr::Kind::Call &&
                (part.name.bracketed || !Functions().count(vb::UCase(part.name.text))))
                throw Error(3085, fmt::format("Undefined function '{}' in expression: the query '{}' calls a "
                                              "function that cannot be run here.",
                                              part.name.text, q.name));
            // Only text patterns are checked here; any other pattern is refused later, when Render
            // reaches the Like.
            if (part.kind == Expr::Kind::Like && part.args[1].kind == Expr::Kind::Literal &&
                part.args[1].literal.kind() == Value::Kind::Text &&
                part.args[1].literal.AsText().find_first_of("#[") != std::string::npos)
                // "#" (a digit) and "[...]" (a set of characters) have no LIKE of SQLite's.
                Refuse(q.name, fmt::format("the Like pattern \"{}\"", part.args[1].literal.AsText()));
        }
    });
}

ViewSql StoredView::Render(const SourceLookup& lookup) const {
    try {
        return Renderer(name_, lookup).View(select_);
    } catch (const Error& e) {
        // Only the name rule's errors get the query's name added; every other error is rethrown
        // unchanged.
        if (e.number() == errnum::kInvalidName) throw Named(name_, e);
        throw;
    }
}

namespace {

// Errors of a row's evaluation: Jet's "cannot be evaluated", naming the query (the functions'
// last argument), the function and the value.
constexpr int32_t kCannotEvaluate = 3071;

// A Null argument gives a Null result in most of the functions below; Concat and Iif handle Null
// their own way.
bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

std::string TextOf(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    // The length comes from sqlite3_value_bytes, so the copy keeps embedded zero bytes. A null
    // pointer yields an empty text.
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_value_bytes(v))) : std::string();
}

// An argument as the message shows it: a number as Jet writes it, a text in quotes.
std::string Shown(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        // Blobs fall to the default case and are shown as quoted text.
        case SQLITE_INTEGER: return vb::NumberText(int64_t(sqlite3_value_int64(v)));
        case SQLITE_FLOAT: return vb::NumberText(sqlite3_value_double(v));
        case SQLITE_NULL: return "Null";
        default: return "\"" + TextOf(v) + "\"";
    }
}

// The error of function `fn` (its Jet name) in the query named by its last argument.
[[noreturn]] void Cannot(int argc, sqlite3_value** argv, const char* fn, const std::string& what) {
    // argv[argc - 1] is the query's name, the argument that Call appends to every function of
    // ours. Example message: The query 'Q' cannot be read: CLng() of "abc" is not a number.
    throw Error(kCannotEvaluate,
                fmt::format("The query '{}' cannot be read: {}() {}.", TextOf(argv[argc - 1]), fn, what));
}

// A number argument: numbers as they are, texts that read as numbers; nothing otherwise.
std::optional<double> NumberOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return sqlite3_value_double(v);
        case SQLITE_TEXT:
            try {
                // Any failure to parse, whatever it throws, makes the text count as not a number.
                return vb::ParseDouble(reinterpret_cast<const char*>(sqlite3_value_text(v)));
            } catch (...) {
                return std::nullopt;
            }
        default: return std::nullopt;
    }
}

// The argument as a number, or the function's type mismatch.
double Number(int argc, sqlite3_value** argv, int i, const char* fn) {
    const auto d = NumberOf(argv[i]);
    // Infinities and NaN are refused in the same way as non-numeric text.
    if (!d || !std::isfinite(*d)) Cannot(argc, argv, fn, "of " + Shown(argv[i]) + " is not a number");
    return *d;
}

double Currency(double d) { return vb::Round(d, 4); }
double Same(double d) { return d; }
double Floor(double d) { return std::floor(d); }
double Trunc(double d) { return std::trunc(d); }

template <double (*F)(double), const char* Name>
void NumberFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    const double d = Number(argc, argv, 0, Name);
    // 922337203685477 is the whole-number bound of a Currency. The value is checked before
    // rounding to four decimal places.
    if (F == Currency && std::fabs(d) > 922337203685477.0) Cannot(argc, argv, Name, "of " + Shown(argv[0]) + " is beyond a Currency");
    // Every function of this template returns a double, whatever type of number came in.
    sqlite3_result_double(ctx, F(d));
}

template <bool Long, const char* Name>
void WholeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    const double d = Number(argc, argv, 0, Name);
    // The limits sit half a unit beyond the type's range, so a value that rounds into range
    // passes. For CLng, 2147483647.4 is accepted and 2147483647.5 is refused.
    if (Long ? d < -2147483648.5 || d >= 2147483647.5 : d < -32768.5 || d >= 32767.5)
        Cannot(argc, argv, Name, "of " + Shown(argv[0]) + (Long ? " is beyond a Long" : " is beyond an Integer"));
    sqlite3_result_int64(ctx, Long ? vb::CLng(d) : vb::CInt(d));
}

// Year, month or day of a stored date (its text) or a serial within Jet's dates (the years 100
// to 9999).
template <int Part, const char* Name>
void DatePartFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    std::optional<double> serial;
    // A stored date text is tried first; a text that fails to parse as a date may still be read as
    // a serial number.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) serial = ParseStoredDate(TextOf(argv[0]));
    if (!serial) serial = NumberOf(argv[0]);
    // The comparisons are written so that NaN fails them too.
    if (!serial || !(*serial >= -657434.0 && *serial < 2958466.0))
        Cannot(argc, argv, Name, "of " + Shown(argv[0]) + " is not a date");
    const std::string text = DateStorageText(*serial);  // yyyy-mm-dd ...
    // The year, month and day are read from fixed positions of the storage text: characters 0 to
    // 3, 5 to 6, and 8 to 9.
    const int value = Part == 0 ? std::stoi(text.substr(0, 4)) : Part == 1 ? std::stoi(text.substr(5, 2)) : std::stoi(text.substr(8, 2));
    sqlite3_result_int(ctx, value);
}

void Iif(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A Null condition, or a text that does not read as a number, takes the false branch. The
    // chosen argument is returned with its own type unchanged.
    const auto c = NumberOf(argv[0]);
    sqlite3_result_value(ctx, c && *c != 0 ? argv[1] : argv[2]);
}

// The length of a UTF-8 text in characters, and the byte offset of character i.
size_t Characters(const std::string& s) {
    size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per
    // character.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
size_t ByteAt(const std::string& s, size_t character) {
    size_t i = 0;
    for (size_t n = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == character) return i;
            ++n;
        }
    }
    // A character index at or past the end gives the text's length in bytes, so an end at the last
    // character is still valid.
    return s.size();
}

// Left(s, n), Right(s, n), Mid(s, start[, n]) over characters; Null in, Null out. A count is
// a Long of at least 0 (a start at least 1).
template <int Which, const char* Name>
void Substring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = TextOf(argv[0]);
    const size_t length = Characters(s);
    // least is 0 for a count and 1 for a start; with rounding, a count of -0.4 passes and a start
    // of 0.4 is refused.
    auto count = [&](int i, double least) {
        const double d = Number(argc, argv, i, Name);
        if (d < least - 0.5 || d >= 2147483647.5)
            Cannot(argc, argv, Name, fmt::format("with the {} {}", i == 1 && Which == 2 ? "start" : "count", Shown(argv[i])));
        return size_t(vb::CLng(d));
    };
    size_t from = 0, n = length;
    if (Which == 0 || Which == 1) {
        // Example with "abcdef": Left 2 gives "ab", Right 2 starts at character 4 and gives "ef",
        // and a count of 10 is cut to all 6 characters.
        n = std::min(count(1, 0), length);
        from = Which == 0 ? 0 : length - n;
    } else {
        // Example: Mid("abcdef", 3, 2) starts at character 2, 4 are left, the count cuts them to
        // 2, and the result is "cd". A start of 10 is cut to 6, which gives "".
        from = std::min(count(1, 1) - 1, length);
        n = length - from;
        if (argc > 3) n = std::min(count(2, 0), n);
    }
    const size_t begin = ByteAt(s, from), end = ByteAt(s, from + n);
    sqlite3_result_text(ctx, s.data() + begin, int(end - begin), SQLITE_TRANSIENT);
}

// Jet's "&": the texts of its operands, a Null taken as "".
void Concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    bool allNull = true;
    for (int i = 0; i < argc; ++i) {
        if (IsNull(argv[i])) continue;
        allNull = false;
        const int type = sqlite3_value_type(argv[i]);
        // A floating-point value is written as Jet writes a number. Integers and texts use
        // SQLite's own text of the value.
        if (type == SQLITE_FLOAT) out += vb::NumberText(sqlite3_value_double(argv[i]));
        else out += TextOf(argv[i]);
    }
    // The result is Null only when every operand is Null; "a" & Null gives "a".
    if (allNull) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// Jet's order of texts: letters without their accents and case first, then the accents, then
// the case (lower before upper). The Latin letters from U+00C0 to U+017F by their base letters.
const char* const kBaseLetters[] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};
// One character per entry of kBaseLetters: '1' marks that letter as upper case, which makes it
// sort after its lower-case form.
constexpr const char* kUpper = "111111111111111111111110111111100000000000000000000000000000000010101010101010101010101010101010101010101010101010101010010101010101010100101010101010101010101010101010101010101010101011010100";

struct SortKey {
    // The base letters decide the order first, with the accents and then the cases breaking ties,
    // one entry per character.
    std::string letters;                 // the base letters
    std::vector<uint32_t> accents, cases;
};

SortKey KeyOf(const unsigned char* p, int n) {
    SortKey key;
    for (int i = 0; i < n;) {
        uint32_t cp = p[i];
        int len = 1;
        // A two-byte UTF-8 sequence that is complete within the text is decoded to its code point.
        if (cp >= 0xC0 && cp < 0xE0 && i + 1 < n) {
            cp = ((cp & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if (cp >= 0xE0) {
            // A three- or four-byte sequence is stepped over as a whole: len counts its bytes,
            // capped at what remains of the text.
            len = cp >= 0xF0 ? 4 : 3;
            len = std::min(len, n - i);
        }
        // A character in the mapped Latin range with a non-empty base letter sorts as that base.
        // Its code point keeps the accent's place and kUpper gives its case.
        if (cp >= 0xC0 && cp < 0x180 && *kBaseLetters[cp - 0xC0]) {
            key.letters += kBaseLetters[cp - 0xC0];
            key.accents.push_back(cp);
            key.cases.push_back(kUpper[cp - 0xC0] == '1');
        } else if (cp < 0x80 && std::isalpha(int(cp))) {
            // An ASCII letter sorts as its lower-case form, with no accent and a case flag of 1
            // for upper case.
            key.letters += char(std::tolower(int(cp)));
            key.accents.push_back(0);
            key.cases.push_back(std::isupper(int(cp)) ? 1 : 0);
        } else {
            // Any other character keeps its own bytes in the letters, with neither accent nor
            // case.
            key.letters.append(reinterpret_cast<const char*>(p + i), size_t(len));
            key.accents.push_back(0);
            key.cases.push_back(0);
        }
        i += len;
    }
    return key;
}

int JetText(void*, int an, const void* a, int bn, const void* b) {
    try {
        const SortKey x = KeyOf(static_cast<const unsigned char*>(a), an);
        const SortKey y = KeyOf(static_cast<const unsigned char*>(b), bn);
        // Example: "apple" sorts before "Banana" because the letters compare as "apple" against
        // "banana". "a" sorts before "A" only because of the case flags. "aB" sorts before "Ab"
        // because the case vectors [0,1] and [1,0] compare element by element.
        if (int c = x.letters.compare(y.letters)) return c < 0 ? -1 : 1;
        if (x.accents != y.accents) return x.accents < y.accents ? -1 : 1;
        if (x.cases != y.cases) return x.cases < y.cases ? -1 : 1;
    } catch (...) {
        // out of memory: the bytes decide
    }
    // Keys that come out equal, or a failure while building them, are settled by byte order and
    // then by length, so the collation always gives a definite order.
    const int c = std::memcmp(a, b, size_t(std::min(an, bn)));
    return c != 0 ? (c < 0 ? -1 : 1) : (an < bn ? -1 : an > bn ? 1 : 0);
}

constexpr char kCCur[] = "CCur", kCDbl[] = "CDbl", kInt[] = "Int", kFix[] = "Fix", kCLng[] = "CLng",
               kCInt[] = "CInt", kYear[] = "Year", kMonth[] = "Month", kDay[] = "Day", kLeft[] = "Left",
               kRight[] = "Right", kMid[] = "Mid";

}  // namespace

void RegisterJetFunctions(sqlite3* db) {
    // SQLITE_INNOCUOUS lets these functions run inside views and schema code even when the
    // connection does not trust its schema; SQLITE_DETERMINISTIC marks the same arguments as
    // giving the same result.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    using sqlite::GuardedFunction;
    struct Registered {
        const char* name;
        // One more than Functions() lists, for the query's name that Call appends. jet_mid is
        // registered twice, for the forms with and without a count, and jet_concat takes any
        // number of arguments.
        int args;  // with the query's name
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    const Registered functions[] = {
        {"jet_ccur", 2, GuardedFunction<NumberFunction<Currency, kCCur>>},
        {"jet_cdbl", 2, GuardedFunction<NumberFunction<Same, kCDbl>>},
        {"jet_int", 2, GuardedFunction<NumberFunction<Floor, kInt>>},
        {"jet_fix", 2, GuardedFunction<NumberFunction<Trunc, kFix>>},
        {"jet_clng", 2, GuardedFunction<WholeFunction<true, kCLng>>},
        {"jet_cint", 2, GuardedFunction<WholeFunction<false, kCInt>>},
        {"jet_year", 2, GuardedFunction<DatePartFunction<0, kYear>>},
        {"jet_month", 2, GuardedFunction<DatePartFunction<1, kMonth>>},
        {"jet_day", 2, GuardedFunction<DatePartFunction<2, kDay>>},
        {"jet_iif", 4, GuardedFunction<Iif>},
        {"jet_left", 3, GuardedFunction<Substring<0, kLeft>>},
        {"jet_right", 3, GuardedFunction<Substring<1, kRight>>},
        {"jet_mid", 3, GuardedFunction<Substring<2, kMid>>},
        {"jet_mid", 4, GuardedFunction<Substring<2, kMid>>},
        {"jet_concat", -1, GuardedFunction<Concat>},
    };
    for (const Registered& f : functions) sqlite3_create_function(db, f.name, f.args, flags, nullptr, f.call, nullptr, nullptr);
    // The collation named in every rendered ORDER BY; a view is ordered by it, so it must be
    // registered before the view's SQL is used.
    sqlite3_create_collation(db, "jet_text", SQLITE_UTF8, nullptr, JetText);
}

}  // namespace db::access
