// Resolves parsed statements against a table's columns and applies Jet's typing rules, so that
// every back end renders the same meaning (see sql_bind.h for the rules themselves).
#include "platform/db/sql_bind.h"

#include <fmt/format.h>

#include <cmath>

namespace db::sql {
namespace {

// A field type counts as text only when it is dbText or dbMemo, and as whole-number only when it
// is dbByte, dbInteger or dbLong.
bool IsTextType(FieldType t) { return t == dbText || t == dbMemo; }
bool IsIntegerType(FieldType t) { return t == dbByte || t == dbInteger || t == dbLong; }
// dbBoolean and dbDate are left out, so CoerceLiteral handles them in their own cases and does not
// take the numeric default.
bool IsNumberType(FieldType t) {
    return IsIntegerType(t) || t == dbCurrency || t == dbSingle || t == dbDouble;
}

// Jet's value of a Boolean or number literal compared with a number.
std::optional<double> NumericLiteral(const Value& v) {
    // True maps to -1.0 and False to 0.0. Text and any other non-numeric kind give nothing, and
    // callers then throw TypeMismatch.
    if (v.kind() == Value::Kind::Boolean) return v.AsBool() ? -1.0 : 0.0;
    if (v.IsNumeric()) return v.ToDouble();
    return std::nullopt;
}

// A whole number inside the int32 range becomes an int32 Value; anything else stays a double. For
// example, 3.0 becomes 3, while 3.5 and 3e9 stay doubles. NaN fails the floor test and stays a
// double.
Value NumberValue(double d) {
    if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) return Value(int32_t(d));
    return Value(d);
}

// Every column a query reads is bound here or by "*": the one place where a column whose cells
// could not be read is refused.
void CheckReadable(const TableInfo& table, int column) {
    // The index must already be valid, because it comes from Find or from a loop over the columns.
    // An empty reason means the column reads normally and the function returns without effect.
    const ColumnInfo& c = table.columns[size_t(column)];
    if (c.unreadable.empty()) return;
    // A program that opens the whole table has no query to leave the field out of: a query
    // saved in the file, which every program lists with the tables, is what the user can choose.
    throw Error(errnum::kNotSupported,
                fmt::format("The field '{}' of table '{}' cannot be read: {}. To use the table's other fields, save "
                            "a query in Access that leaves this field out, and choose that query in place of the "
                            "table.",
                            c.name, table.name, c.unreadable));
}

// Binds parsed expressions to one table, recursing through operators. It holds only a reference to
// the table, so it must not outlive that TableInfo.
class Binder {
public:
    explicit Binder(const TableInfo& table) : table_(table) {}

    // A qualifier is accepted only when it names this table, matched case-insensitively with
    // SameName. A bad qualifier reports the whole expression text, and a missing column reports
    // the bare name.
    BoundExpr Column(const Expr& e) const {
        if (e.qualifier && !SameName(e.qualifier->text, table_.name)) throw NoSuchField(e.text, table_.name);
        int index = table_.Find(e.name.text);
        if (index < 0) throw NoSuchField(e.name.text, table_.name);
        CheckReadable(table_, index);
        BoundExpr b;
        b.kind = BoundExpr::Kind::Column;
        b.column = index;
        b.type = table_.columns[index].type;
        b.typed = table_.columns[index].typed;
        return b;
    }

    // allowAggregates is passed down through every logical operator and comparison, so an
    // aggregate nested at any depth in a WHERE is refused.
    BoundExpr Bind(const Expr& e, bool allowAggregates) const {
        BoundExpr b;
        switch (e.kind) {
            case Expr::Kind::Column: return Column(e);
            case Expr::Kind::Literal:
                b.kind = BoundExpr::Kind::Literal;
                b.literal = e.literal;
                b.type = LiteralType(e.literal);
                return b;
            case Expr::Kind::Null:
                // A Null literal is marked untyped, and its type keeps the dbText default.
                b.kind = BoundExpr::Kind::Null;
                b.typed = false;
                return b;
            case Expr::Kind::Aggregate: return Aggregate(e, allowAggregates);
            case Expr::Kind::Compare: return Compare(e, allowAggregates);
            case Expr::Kind::And:
            case Expr::Kind::Or:
            case Expr::Kind::Not:
            case Expr::Kind::IsNull:
            case Expr::Kind::IsNotNull:
                b.kind = e.kind == Expr::Kind::And    ? BoundExpr::Kind::And
                         : e.kind == Expr::Kind::Or   ? BoundExpr::Kind::Or
                         : e.kind == Expr::Kind::Not  ? BoundExpr::Kind::Not
                         : e.kind == Expr::Kind::IsNull ? BoundExpr::Kind::IsNull
                                                        : BoundExpr::Kind::IsNotNull;
                // Operands are bound recursively with the same aggregate permission. This code
                // takes however many operands the parser gave, so Not and IsNull bind just one.
                for (const Expr& a : e.args) b.args.push_back(Bind(a, allowAggregates));
                b.type = dbBoolean;
                return b;
            default: break;  // the stored-query grammar's own kinds are not bound here
        }
        // This is reached only through the default case, for kinds this binder does not handle.
        throw TypeMismatch(e.text);
    }

private:
    // Any literal kind other than Boolean, Long or Text is typed as dbDouble.
    static FieldType LiteralType(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::Boolean: return dbBoolean;
            case Value::Kind::Long: return dbLong;
            case Value::Kind::Text: return dbText;
            default: return dbDouble;
        }
    }

    BoundExpr Aggregate(const Expr& e, bool allowed) const {
        if (!allowed)
            throw Error(3096, fmt::format("Cannot have aggregate function in WHERE clause ({}).", e.text));
        BoundExpr b;
        // COUNT(*) has no argument column, becomes CountStar, and is always typed Long.
        if (e.star) {
            b.kind = BoundExpr::Kind::CountStar;
            b.type = dbLong;
            return b;
        }
        b.kind = BoundExpr::Kind::Aggregate;
        b.fn = e.fn;
        // The argument is bound as a column reference, so the qualifier check, the lookup and
        // CheckReadable all apply to aggregate arguments.
        b.args.push_back(Column(e.args.at(0)));
        const BoundExpr& col = b.args[0];
        switch (e.fn) {
            case AggregateFn::Count: b.type = dbLong; break;
            case AggregateFn::Avg:
            case AggregateFn::Sum:
                // Only a typed text or binary column is refused. An untyped column passes here,
                // and its cells decide at run time.
                if (col.typed && (IsTextType(col.type) || col.type == dbBinary || col.type == dbLongBinary))
                    throw TypeMismatch(e.text);
                // Avg always gives Double. Sum gives Long over Byte, Integer, Long and Boolean
                // columns, and Double otherwise. For example, Sum over dbInteger is dbLong, and
                // Sum over dbCurrency is dbDouble.
                b.type = e.fn == AggregateFn::Avg ? dbDouble
                         : (IsIntegerType(col.type) || col.type == dbBoolean) ? dbLong
                                                                               : dbDouble;
                b.typed = col.typed;
                break;
            case AggregateFn::Max:
            case AggregateFn::Min:
                b.type = col.type;
                b.typed = col.typed;
                break;
        }
        return b;
    }

    BoundExpr Compare(const Expr& e, bool allowAggregates) const {
        BoundExpr b;
        b.kind = BoundExpr::Kind::Compare;
        b.op = e.op;
        b.type = dbBoolean;
        // Both operands inherit the aggregate permission, so WHERE a = Count(*) fails inside
        // Aggregate.
        BoundExpr left = Bind(e.args[0], allowAggregates);
        BoundExpr right = Bind(e.args[1], allowAggregates);
        // Keep a column (or aggregate) on the left so the literal's coercion reads one way.
        if (left.kind == BoundExpr::Kind::Literal && right.kind != BoundExpr::Kind::Literal) {
            // The operator is mirrored along with the swap: 5 < x becomes x > 5. Eq and Ne are
            // symmetric and stay as they are.
            std::swap(left, right);
            switch (b.op) {
                case CompareOp::Lt: b.op = CompareOp::Gt; break;
                case CompareOp::Gt: b.op = CompareOp::Lt; break;
                case CompareOp::Le: b.op = CompareOp::Ge; break;
                case CompareOp::Ge: b.op = CompareOp::Le; break;
                default: break;
            }
        }
        // When both sides are literals, or one side is Null, no coercion happens. A Null on either
        // side leaves the mode at Plain.
        if (right.kind == BoundExpr::Kind::Literal && left.kind != BoundExpr::Kind::Literal) {
            b.mode = CoerceLiteral(left, right.literal, b.op, e.text);
        } else if (right.kind != BoundExpr::Kind::Null && left.kind != BoundExpr::Kind::Null) {
            // Text mode is chosen when either side is typed text or either side is untyped. For
            // example, an untyped column compared with a Long column compares as text.
            b.mode = ((left.typed && IsTextType(left.type)) || (right.typed && IsTextType(right.type)) ||
                      !left.typed || !right.typed)
                         ? CompareMode::Text
                         : CompareMode::Plain;
        }
        b.args.push_back(std::move(left));
        b.args.push_back(std::move(right));
        return b;
    }

    // Makes the literal fit the other side's type and says how the comparison is rendered.
    static CompareMode CoerceLiteral(const BoundExpr& side, Value& literal, CompareOp op, const std::string& text) {
        const bool isText = literal.kind() == Value::Kind::Text;
        const bool isBoolean = literal.kind() == Value::Kind::Boolean;
        std::optional<double> number = NumericLiteral(literal);
        // Against an untyped column, a Boolean literal becomes int32 -1 or 0. Text keeps Text
        // mode, and every other literal is left as it is in Plain mode.
        if (!side.typed) {
            if (literal.kind() == Value::Kind::Boolean) literal = Value(int32_t(literal.AsBool() ? -1 : 0));
            return isText ? CompareMode::Text : CompareMode::Plain;
        }
        // A flag kept as a number (SQLite has no Boolean type, and other tools write 0/1): yes
        // matches every non-zero value and no the zero and the Null, as on a Boolean column.
        // Compared with -1 as a number, yes would match no row stored 1.
        if (isBoolean && (op == CompareOp::Eq || op == CompareOp::Ne) && IsNumberType(side.type)) {
            // number is always set here, because NumericLiteral maps a Boolean to -1 or 0, and
            // NumberValue turns that into an int32.
            literal = NumberValue(*number);
            return CompareMode::Boolean;
        }
        switch (side.type) {
            case dbText:
            case dbMemo:
                if (!isText) throw TypeMismatch(text);
                return CompareMode::Text;
            case dbBoolean:
                if (!number) throw TypeMismatch(text);
                literal = NumberValue(*number);
                return CompareMode::Boolean;
            case dbSingle:
                if (!number) throw TypeMismatch(text);
                // The literal is rounded through float, so 0.1 becomes 0.100000001490116..., which
                // matches what a Single column holds.
                literal = Value(double(float(*number)));
                return CompareMode::Single;
            case dbDate:
                if (!number) throw TypeMismatch(text);
                // Date literals stay double serials even when whole, unlike the int32 that
                // NumberValue would produce.
                literal = Value(*number);
                return CompareMode::Date;
            case dbBinary:
            case dbLongBinary: throw TypeMismatch(text);
            // This covers the integer types, Currency and Double. A Boolean literal compared with
            // <, >, <= or >= on a number column also lands here, as -1 or 0.
            default:
                if (!number) throw TypeMismatch(text);
                literal = NumberValue(*number);
                return CompareMode::Plain;
        }
    }

    const TableInfo& table_;
};


// The case and Boolean flags are derived from the expression's type and typed flag through the
// header's IsCaseInsensitive and IsJetBoolean.
OrderKey MakeOrderKey(const BoundExpr& e, bool descending) {
    OrderKey k;
    k.expr = e;
    k.descending = descending;
    k.caseInsensitive = IsCaseInsensitive(e);
    k.jetBoolean = IsJetBoolean(e);
    return k;
}

// This is true only when both are plain column references with the same index; aggregates and
// literals never match.
bool SameColumn(const BoundExpr& a, const BoundExpr& b) {
    return a.kind == BoundExpr::Kind::Column && b.kind == BoundExpr::Kind::Column && a.column == b.column;
}

// exprNumber advances only for unaliased items that are neither columns nor Aggregate. COUNT(*) is
// CountStar, so it falls to the default. Starting from 1000, two such items are named Expr1000 and
// Expr1001.
std::string ResultName(const BoundExpr& e, const TableInfo& table, int& exprNumber) {
    static const char* const prefix[] = {"CountOf", "SumOf", "MaxOf", "MinOf", "AvgOf"};
    switch (e.kind) {
        case BoundExpr::Kind::Column: return table.columns[e.column].name;
        case BoundExpr::Kind::Aggregate: return prefix[int(e.fn)] + table.columns[e.args[0].column].name;
        default: return fmt::format("Expr{}", exprNumber++);
    }
}

}  // namespace

namespace {

// A name with the letters SameName folds upper-cased, as the index's key.
std::string FoldedName(std::string_view name) {
    // Only ASCII a–z are upper-cased; every other byte, including UTF-8 sequences, is copied
    // unchanged.
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

}  // namespace

// A hit from the index is trusted only if it is within bounds and SameName still agrees, since
// columns may have changed after IndexNames. Any miss falls back to a scan in column order, so the
// first of duplicate names wins.
int TableInfo::Find(const std::string& column) const {
    if (byName) {
        auto it = byName->find(FoldedName(column));
        if (it != byName->end() && size_t(it->second) < columns.size() &&
            SameName(columns[size_t(it->second)].name, column))
            return it->second;
    }
    for (size_t i = 0; i < columns.size(); ++i)
        if (SameName(columns[i].name, column)) return int(i);
    return -1;
}

void TableInfo::IndexNames() {
    auto index = std::make_shared<std::unordered_map<std::string, int>>();
    index->reserve(columns.size());
    // The first of two equal names keeps the slot, as the scan finds it first.
    for (size_t i = 0; i < columns.size(); ++i) index->emplace(FoldedName(columns[i].name), int(i));
    byName = std::move(index);
}

std::vector<int> InsertTargets(const Insert& ins, const TableInfo& table) {
    std::vector<int> targets;
    for (const Name& n : ins.columns) {
        int i = table.Find(n.text);
        if (i < 0)
            throw Error(3127, fmt::format("The INSERT INTO statement contains the following unknown field name: "
                                          "'{}'. Make sure you have typed the name correctly, and try the "
                                          "operation again.",
                                          n.text));
        targets.push_back(i);
    }
    // An INSERT without a column list targets every column, in table order.
    if (targets.empty())
        for (size_t i = 0; i < table.columns.size(); ++i) targets.push_back(int(i));
    return targets;
}

TableDef TableDefOf(const std::string& table, const TableLookup& lookup) {
    TableInfo info;
    try {
        info = lookup(table);
    } catch (const Error& e) {
        // Only a missing-table error is translated to item-not-found; any other error from the
        // lookup propagates unchanged.
        if (e.number() != errnum::kNoSuchTable) throw;
        throw Error(errnum::kItemNotFound, fmt::format("Item not found in this collection: no table '{}'.", table));
    }
    TableDef def;
    def.Name = info.name;
    for (const ColumnInfo& c : info.columns) {
        Field f;
        f.Name = c.name;
        f.Type = c.type;
        // Only the name, type and size are carried over; typed and unreadable are not part of a
        // TableDef.
        f.Size = c.size;
        def.Fields.push_back(std::move(f));
    }
    return def;
}

// These build the Error and return it; the callers throw.
Error NoSuchTable(const std::string& table) {
    return Error(errnum::kNoSuchTable,
                 fmt::format("The Microsoft Jet database engine cannot find the input table or query '{}'. "
                             "Make sure it exists and that its name is spelled correctly.",
                             table));
}

Error NoSuchField(const std::string& field, const std::string& table) {
    return Error(errnum::kTooFewParameters,
                 fmt::format("Too few parameters. Expected 1. The table '{}' has no field '{}'.", table, field));
}

Error TypeMismatch(const std::string& expression) {
    return Error(3464, fmt::format("Data type mismatch in criteria expression '{}'.", expression));
}

// Steps run in this order: the table, the select items, WHERE, GROUP BY, DISTINCT, the aggregate
// check, then ORDER BY. The later steps depend on groupBy and the items being filled first.
BoundSelect BindSelect(const Select& select, const TableLookup& lookup) {
    if (select.from.database)
        throw Error(3170, fmt::format("Could not find installable ISAM: reading from '{}' is not supported.",
                                      *select.from.database));
    BoundSelect out;
    out.table = lookup(select.from.name.text);
    out.into = select.into;
    // The binder refers to out.table, which stays put until out is returned after the last use of
    // the binder.
    Binder binder(out.table);

    int exprNumber = 1000;
    bool anyAggregate = false;
    for (const SelectItem& item : select.items) {
        // "*" expands to every column in table order, checking each one's readability. It is
        // refused together with GROUP BY.
        if (item.star) {
            if (!select.groupBy.empty())
                throw Error(3120, "Cannot group on fields selected with '*'.");
            for (size_t c = 0; c < out.table.columns.size(); ++c) {
                CheckReadable(out.table, int(c));
                BoundItem bi;
                bi.expr.kind = BoundExpr::Kind::Column;
                bi.expr.column = int(c);
                bi.expr.type = out.table.columns[c].type;
                bi.expr.typed = out.table.columns[c].typed;
                bi.name = out.table.columns[c].name;
                out.items.push_back(std::move(bi));
            }
            continue;
        }
        BoundItem bi;
        bi.expr = binder.Bind(item.expr, true);
        if (bi.expr.kind == BoundExpr::Kind::CountStar || bi.expr.kind == BoundExpr::Kind::Aggregate)
            anyAggregate = true;
        bi.name = item.alias.empty() ? ResultName(bi.expr, out.table, exprNumber) : item.alias;
        out.items.push_back(std::move(bi));
    }
    // The WHERE clause is bound with aggregates forbidden.
    if (select.where) out.where = binder.Bind(*select.where, false);

    for (const Expr& g : select.groupBy) {
        // GROUP BY accepts only plain column references.
        if (g.kind != Expr::Kind::Column) throw Error(errnum::kSyntaxError, fmt::format("Cannot group on '{}'.", g.text));
        BoundExpr col = binder.Column(g);
        out.groupBy.push_back({col, IsCaseInsensitive(col)});
    }

    if (select.distinct && !anyAggregate && select.groupBy.empty()) {
        // DISTINCT over columns is a grouping over them: one row per case-insensitive value, in
        // the order of the columns, Null first, the same as GROUP BY gives.
        bool allColumns = true;
        // Items that came from "*" are columns too, so SELECT DISTINCT * is turned into a
        // grouping.
        for (const BoundItem& item : out.items) allColumns = allColumns && item.expr.kind == BoundExpr::Kind::Column;
        if (allColumns) {
            for (const BoundItem& item : out.items) {
                bool known = false;
                // A column listed twice becomes a single key, so SELECT DISTINCT a, a groups on a
                // once.
                for (const GroupKey& k : out.groupBy) known = known || SameColumn(k.expr, item.expr);
                if (!known) out.groupBy.push_back({item.expr, IsCaseInsensitive(item.expr)});
            }
        } else {
            // An item that is not a plain column, such as a comparison, means DISTINCT
            // de-duplicates whole rows instead of grouping.
            out.distinctRows = true;
        }
    } else if (select.distinct) {
        // DISTINCT together with aggregates or GROUP BY keeps its grouping and also de-duplicates
        // the resulting rows.
        out.distinctRows = true;
    }

    out.aggregate = anyAggregate || !out.groupBy.empty();
    if (out.aggregate) {
        for (BoundItem& item : out.items) {
            // Only plain column items must be grouped; aggregates, literals and comparisons pass
            // without the check.
            if (item.expr.kind != BoundExpr::Kind::Column) continue;
            const GroupKey* key = nullptr;
            for (const GroupKey& k : out.groupBy)
                if (SameColumn(k.expr, item.expr)) key = &k;
            if (!key)
                throw Error(3122, fmt::format("You tried to execute a query that does not include the specified "
                                              "expression '{}' as part of an aggregate function.",
                                              item.name));
            // A column grouped without regard to case asks the renderer for its Min spelling in
            // byte order.
            item.representative = key->caseInsensitive;
        }
    }

    // Explicit ORDER BY keys come first. Any group key not already ordered is then appended
    // ascending. For example, GROUP BY a, b ORDER BY b DESC orders by b DESC, then a ASC.
    for (const OrderItem& o : select.orderBy) out.orderBy.push_back(MakeOrderKey(binder.Bind(o.expr, true), o.descending));
    for (const GroupKey& k : out.groupBy) {
        bool known = false;
        for (const OrderKey& o : out.orderBy) known = known || SameColumn(o.expr, k.expr);
        if (!known) out.orderBy.push_back(MakeOrderKey(k.expr, false));
    }
    return out;
}

BoundExpr BindCondition(const Expr& condition, const TableInfo& table) {
    // UPDATE and DELETE conditions use the same binder with aggregates forbidden.
    return Binder(table).Bind(condition, false);
}

Value CoerceForColumn(const Value& v, const ColumnInfo& column) {
    // Null values and untyped columns are returned as they are, without checks.
    if (v.IsNull() || !column.typed) return v;
    auto mismatch = [&]() -> Error {
        return Error(3464, fmt::format("Data type mismatch: the field '{}' cannot hold this value.", column.name));
    };
    const bool isText = v.kind() == Value::Kind::Text;
    switch (column.type) {
        case dbText:
        case dbMemo: {
            if (!isText) throw mismatch();
            // Only dbText with a positive size is length-checked. Characters are counted by
            // skipping UTF-8 continuation bytes, so "é" (two bytes) counts as one.
            if (column.type == dbText && column.size > 0) {
                int64_t chars = 0;  // UTF-8 characters, not bytes
                for (char c : v.AsText()) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                if (chars > column.size)
                    throw Error(3163, fmt::format("The field '{}' is too small to accept the amount of data you "
                                                  "attempted to add. Try inserting or pasting less data.",
                                                  column.name));
            }
            return v;
        }
        case dbBoolean: {
            if (v.kind() == Value::Kind::Boolean) return v;
            // Any non-zero number is stored as True: -1, 2 and 0.5 all become True, and 0 becomes
            // False.
            if (v.IsNumeric()) return Value(v.ToDouble() != 0);
            throw mismatch();
        }
        case dbDate:
            if (v.kind() == Value::Kind::Date) return v;
            if (v.IsNumeric()) return Value(Date{v.ToDouble()});
            throw mismatch();
        case dbSingle:
            if (v.IsNumeric() || v.kind() == Value::Kind::Boolean) return Value(float(v.ToDouble()));
            throw mismatch();
        case dbByte:
        case dbInteger:
        case dbLong: {
            if (!(v.IsNumeric() || v.kind() == Value::Kind::Boolean)) throw mismatch();
            // With halves rounded to even, 2.5 is stored as 2 and 3.5 as 4.
            double d = std::nearbyint(v.ToDouble());  // Jet rounds to the nearest whole number, halves to even
            // The check against the int32 range comes before any cast, so an out-of-range double
            // is never converted.
            if (d < -2147483648.0 || d > 2147483647.0) throw Error(6, "Overflow");
            if (column.type == dbLong) return Value(int32_t(d));
            // Integer allows -32768 to 32767 and Byte allows 0 to 255, and both are returned as
            // int16. For example, 300 overflows a Byte but fits an Integer.
            if (d < -32768 || d > 32767 || (column.type == dbByte && (d < 0 || d > 255))) throw Error(6, "Overflow");
            return Value(int16_t(d));
        }
        case dbBinary:
        // Binary columns accept any non-Null value unchanged.
        case dbLongBinary: return v;
        default:
            // The remaining types, such as Currency and Double, take numbers or Booleans as a
            // double.
            if (v.IsNumeric() || v.kind() == Value::Kind::Boolean) return Value(v.ToDouble());
            throw mismatch();
    }
}

}  // namespace db::sql
