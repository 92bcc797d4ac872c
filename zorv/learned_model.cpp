// Taking a learned model from the engine into the session, and the plain learning run.
#include "zorv/learned_model.h"

#include <QString>
#include <algorithm>

#include "platform/db/sql_names.h"

namespace zorv {

// Slot 0 is left empty so that the engine's names keep their 1-based index. The max with 0 keeps
// the size at least 1 when the engine's array is empty. For example, UBound 3 gives a vector of 4
// with names at 1 to 3; an empty array gives a vector of 1.
std::vector<std::string> FieldNamesOf(zorvapi::IDataEngine& engine) {
    vb::Array<std::string> names;
    engine.GetFldNM(names);
    std::vector<std::string> bare(size_t(std::max(names.UBound(), 0)) + 1);
    for (int k = 1; k <= names.UBound(); ++k) bare[size_t(k)] = db::BareSqlName(names(k));
    return bare;
}

std::string ShownLabel(const std::string& label) {
    return QString::fromStdString(label).toUpper().toStdString();
}

void TakeClassLabels(zorvapi::IDataEngine& engine, ZorvSession& s) {
    vb::Array<std::string> labels;
    engine.GetClsLbl(labels);
    // The label count is the array's upper bound, since the labels start at index 1.
    s.NetCount = int16_t(labels.UBound());
    // Slot 0 is left empty, so each label keeps the engine's index.
    s.ClassLabels.assign(size_t(s.NetCount) + 1, "");
    for (int k = 1; k <= s.NetCount; ++k) s.ClassLabels[size_t(k)] = ShownLabel(labels(k));
}

void TakeLearnedModel(zorvapi::IDataEngine& engine, ZorvSession& s) {
    vb::Array<vb::Integer> used;
    TakeClassLabels(engine, s);
    engine.GetGraph(s.GraphArr);
    s.IsMultiNetFlag = engine.IsMultiNet();
    s.FieldNames = FieldNamesOf(engine);
    // This is one less than the vector's size, because slot 0 is unused; with no names from the
    // engine it becomes 0.
    s.FieldCount = int16_t(s.FieldNames.size() - 1);
    engine.GetRelative(used);
    s.FieldUsed.assign(size_t(s.FieldCount) + 1, 0);
    // The copy stops at the shorter of the two arrays; fields past the end of `used` keep 0.
    for (int k = 1; k <= s.FieldCount && k <= used.UBound(); ++k) s.FieldUsed[size_t(k)] = used(k);
}

void LearnIntoSession(zorvapi::IDataEngine& engine, std::shared_ptr<db::Database> database,
                      const std::string& table, const std::vector<std::string>& fields,
                      int16_t BMMode, int16_t FSM, ZorvSession& session) {
    vb::Long rows = 100000;
    vb::Integer vlus = 45;
    engine.Init(rows, vlus);
    // An empty third argument to InitLearn is what the wizard passes when no frequency field is
    // chosen.
    std::string tb = table, cnt;
    engine.InitLearn(database, tb, cnt);
    vb::Integer numfld = vb::Integer(fields.size());
    vb::Array<std::string> names(vb::To(numfld));
    // The vector is 0-based and the engine's array 1-based, so fields[0], the class field, becomes
    // names(1).
    for (int i = 1; i <= numfld; ++i) names(i) = fields[size_t(i - 1)];
    // The knowledge arrays are passed as created and never filled here, so no arc is imposed or
    // forbidden.
    vb::Array<vb::Integer> po(vb::To(numfld), vb::To(numfld)), ce(vb::To(numfld), vb::To(numfld)),
        fl(vb::To(numfld), vb::To(numfld)), rt(vb::To(numfld)), lf(vb::To(numfld));
    bool bord = false, bpres = false, fixedThr = false, roc = false, filter = false, noOrd = false;
    std::string logi, logo;
    vb::Integer mode = BMMode, fsm = FSM;
    engine.InitLearnStru(numfld, names, bord, po, ce, fl, rt, lf, bpres, logi, logo, mode, fixedThr, fsm,
                         roc, filter, noOrd);
    // With -1 the threshold is left to the engine, as the wizard also does when no fixed threshold
    // is chosen.
    vb::Single threshold = -1;
    engine.LearnStru(threshold);
    TakeLearnedModel(engine, session);
    // This is true only for FSM 1; any other mode records no feature selection here.
    session.FeatureSelected = FSM == 1;
}

}  // namespace zorv
