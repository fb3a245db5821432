// Saving the competition record from the competition-information dialog.
#include <memory>
#include <utility>
#include <vector>

#include "GroupRanking.h"
#include "datastore/DateBise.h"
#include "eventsetup/SysSet.h"
#include "eventsetup/SysSetDialog.h"
#include "matchedit/listex.h"
#include "matchedit/records.h"

namespace {

// Runs the competition dialog and stores its result in one transaction. SetCompete prepares two
// matching sets of work: the saver holds the writes to the file, and `after` holds changes to the
// loaded record, which run only once the commit has succeeded. AddEntries fills both for the
// partner and the commission list, with the SecondText and Source overloads hiding the different
// member names of the two record types. Group iThs values are the exception, as the dialog changes
// them directly, so they are remembered first and restored on cancel or failure.
std::string& SecondText(Event_partner* e) { return e->webSite; }
std::string& SecondText(Event_commission* e) { return e->tel; }
// The unnamed pointer serves only to choose the overload; AddEntries passes a null pointer of its
// record type.
Event_partner*& Source(EventPcEntry& e, Event_partner*) { return e.partner; }
Event_commission*& Source(EventPcEntry& e, Event_commission*) { return e.commission; }

// Adds the writes of one page's entries to the save and the matching changes
// of the record's list to `after`. True when something changed for the
// platform.
template <class T>
bool AddEntries(es::SettingsSaver& saver, std::list<EventPcEntry>& entries, T*& head, T*& tail, const char* table,
                const char* textColumn, std::vector<std::function<void()>>& after) {
  bool changed = false;
  for (EventPcEntry& e : entries) {
    if (e.category) continue;
    T* rec = Source(e, static_cast<T*>(nullptr));
    if (e.removed) {
      // An entry both added and removed in the dialog has no record and no row, so there is
      // nothing to undo.
      if (!rec) continue;
      changed = true;
      saver.Add(std::string("DELETE FROM [") + table + "] WHERE [id]=?", {rec->id});
      // The list ends are captured by reference because Unlink may have to change them; they are
      // members of the record, which outlives the save.
      after.push_back([rec, &head, &tail] {
        Unlink(head, tail, rec);
        delete rec;
      });
      continue;
    }
    // A record whose id or webID is still 0 counts as changed even if its entry was not edited, so
    // the caller's marker is set for it too.
    if (!rec || rec->id == 0 || rec->webID == 0 || rec->name != e.name || SecondText(rec) != e.text ||
        rec->number != e.number || rec->iType != e.code)
      changed = true;
    // The order matches the placeholders of both statements below; the update appends the row id
    // as a sixth value for its WHERE.
    DbParams values{static_cast<int>(e.number), static_cast<int>(e.code), e.name, e.text, rec ? rec->webID : 0};
    const std::string set = std::string("[number]=?,[iType]=?,[name]=?,[") + textColumn + "]=?,[webID]=?";
    if (rec) {
      // A row that has gone from the file is not written again.
      values.push_back(rec->id);
      saver.Add(std::string("UPDATE [") + table + "] SET " + set + " WHERE [id]=?", values);
      after.push_back([rec, e] {
        rec->name = e.name;
        SecondText(rec) = e.text;
        rec->number = e.number;
        rec->iType = e.code;
      });
    } else {
      // The row id is known only while the transaction runs, but the record is built after it. The
      // shared pointer carries it from the one closure to the other; a plain captured copy would
      // stay 0.
      auto newId = std::make_shared<long long>(0);
      std::string sql = std::string("INSERT INTO [") + table + "] ([number],[iType],[name],[" + textColumn +
                        "],[webID]) VALUES (?,?,?,?,?)";
      saver.AddStep([sql, values, newId](CDateBise& db) {
        if (!db.ExecuteSql(sql, values)) return false;
        *newId = db.LastInsertId();
        return true;
      });
      after.push_back([e, newId, &head, &tail] {
        T* r = new T;
        r->id = static_cast<int>(*newId);
        r->number = e.number;
        r->iType = e.code;
        r->name = e.name;
        SecondText(r) = e.text;
        // The new record goes before the first one of the same iType with a larger number: a 2
        // joining 1 and 3 lands before the 3, while a second 3 finds no larger number and leaves
        // `before` null.
        T* before = head;
        while (before && !(before->iType == r->iType && before->number > r->number)) before = before->next;
        LinkBefore(head, tail, r, before);
      });
    }
  }
  return changed;
}

}  // namespace

int CSysSet::SetCompete(SysParameter* record, fGroup* first, CDateBise* db) {
  if (!record || !db) return 0;
  // The counted players per group are changed in memory by the team-ranking
  // page; a cancelled dialog or a refused save puts them back.
  std::vector<std::pair<fGroup*, short>> counted;
  for (fGroup* g = first; g; g = g->next) counted.emplace_back(g, g->iThs);
  auto restoreCounted = [&counted] {
    for (auto& [g, n] : counted) g->iThs = n;
  };
  CSysSetDialog dlg;
  if (dlg.Run(record, first) != 1) {  // the pages' entries go with the dialog
    restoreCounted();
    return 0;
  }

  // Both references point into the dialog, and closures that Run calls use them, so `dlg` must
  // stay alive until the save is over.
  const CSysDialog& b = *dlg.Basic();
  const Step4Data& t = dlg.TeamRanking();
  es::SettingsSaver saver(*db);
  std::vector<std::function<void()>> after;

  if (b.pictureChanged) {
    // Stays empty when the picture was cleared, so the column is then overwritten with no bytes.
    DbValue::Bytes bytes;
    if (!b.pictureCleared && b.newLogo.nSize > 0) bytes.assign(b.newLogo.pData, b.newLogo.pData + b.newLogo.nSize);
    saver.Add("UPDATE SysParameter SET [Logo]=?", {DbValue(bytes)});
    after.push_back([record, &b] {
      if (b.pictureCleared)
        record->Logo.Clear();
      else
        record->Logo.Assign(b.newLogo.pData, b.newLogo.nSize);
    });
  }
  if (AddEntries(saver, dlg.Partners()->Entries(), record->PartnerHead, record->PartnerTail, "Event_partner",
                 "webSite", after))
    saver.AddMarker("upEventPartner");
  if (AddEntries(saver, dlg.Committee()->Entries(), record->CommissionHead, record->CommissionTail,
                 "Event_commission", "tel", after))
    saver.AddMarker("upEventCommission");
  for (fGroup* g = first; g; g = g->next)
    if (g->bTroop) saver.Add("UPDATE [Group] SET [iThs]=? WHERE((id=?))", {static_cast<int>(g->iThs), g->id});

  // Every text is bound, so quotes in a title are stored as typed.
  saver.Add(
      "UPDATE SysParameter SET [title]=?,[about]=?,[iScale]=?,[bTmcType]=?,[iThsType]=?,[iThs]=?,[iThs1]=?,"
      "[iTheSele]=?,[bChampion]=?,[bTdPtf]=?,[GroupSum]=?,[compositorType]=?,[linkMan]=?,[contact]=?,"
      "[bRangeSel]=?,[province_Txt]=?,[province_id]=?,[city_Txt]=?,[city_id]=?,[county_Txt]=?,[county_id]=?,"
      "[add]=?",
      {b.title, b.about, b.iScale, static_cast<int>(t.bTmcType), static_cast<int>(t.iThsType), t.iThs, t.iThs1,
       static_cast<int>(t.iTheSele), t.bChampion != 0, t.bTdPtf != 0, t.groupSum != 0,
       static_cast<int>(t.compositorType), b.linkMan, b.contact, t.perGroup != 0, b.province_Txt, b.province_id,
       b.city_Txt, b.city_id, b.county_Txt, b.county_id, b.add});
  // Compared before Run, as CopyBasicFields makes the record equal to the dialog afterwards.
  // Regions are compared by id only, so a different region text with the same id sets no marker,
  // though the text is still stored.
  const bool basicChanged = record->linkMan != b.linkMan || record->contact != b.contact ||
                            record->title != b.title || record->iScale != b.iScale || record->about != b.about ||
                            record->province_id != b.province_id || record->city_id != b.city_id ||
                            record->county_id != b.county_id || record->add != b.add;
  if (basicChanged) saver.AddMarker("upEvent");

  const int saved = saver.Run([&] {
    for (auto& f : after) f();
    es::CopyBasicFields(b, *record);
    es::ApplyCompeteTeamRanking(t, *record);
  });
  if (!saved) restoreCounted();
  return saved;
}
