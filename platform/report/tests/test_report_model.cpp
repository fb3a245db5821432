// The report model: formats, template files, lookups, sorting, events and
// failing calls inside handlers.
#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/report/report.h"
#include "report_test_util.h"
#include "test_support.h"

using namespace rpt;
using rpt::test::LambdaSink;

namespace {

// Exercises the report model from number pictures up to whole templates and event runs, mostly on
// a Report built in memory. Field writes go into the record opened by Append, Post keeps that
// record, and SortRecords reorders the posted ones. Generate raises initialise and then fetch on
// the connected sinks, whose handlers fill the recordset. Templates leave through SaveToText or
// SaveToFile and come back through the matching load calls, so equal text stands for an equal
// model. Misuse of the model throws ReportError, while load, save and Generate report failure by
// returning false.
TEST(FormatNumber, Pictures) {
  // Halves round away from zero: 2.25 with "0.0" must give 2.3, where printf-style rounding to
  // even would give 2.2. A '#' decimal vanishes when it would be a trailing zero, so 2.5 under
  // "0.##" stays "2.5". A value that rounds to zero loses its minus sign, and an empty picture
  // prints the plain number without an exponent.
  struct Case {
    double v;
    const char* picture;
    const char* expect;
  } cases[] = {
      {0.6667, "0%", "67%"},
      {0.5, "0%", "50%"},
      {3.14159, "0.00", "3.14"},
      {2, "0.00", "2.00"},
      {2.5, "0.##", "2.5"},
      {2, "0.##", "2"},
      {2.456, "0.##", "2.46"},
      {2.46, "0.#", "2.5"},
      {3, "0.#", "3"},
      {2, "0.0", "2.0"},
      {2.25, "0.0", "2.3"},
      {7.25, "0", "7"},
      {-0.001, "0.00", "0.00"},
      {-1.5, "0.0", "-1.5"},
      {1234567.5, "#,##0.00", "1,234,567.50"},
      {12.5, "第0.0名", "第12.5名"},
      {1.25, "", "1.25"},
      {1e6, "", "1000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.v, c.picture), c.expect) << c.v << " " << c.picture;
}

// A field shows its value through its type and display format.
TEST(Field, DisplayFollowsTypeAndFormat) {
  Report r;
  Recordset& rs = *r.GetDetailGrid()->GetRecordset();
  Ref<Field> rate = rs.AddField("WinPro", kNumber);
  rate->SetFormat("0%");
  Ref<Field> n = rs.AddField("number", kInteger);
  Ref<Field> name = rs.AddField("name", kText);
  EXPECT_EQ(n->AsInteger(), 0);  // nothing current yet: empty, no failure
  EXPECT_EQ(name->DisplayText(), "");
  // Writes need an open record; before this Append the fields can only be read, and read as empty.
  rs.Append();
  rate->SetAsFloat(0.6667);
  // The integer field keeps the fraction it is given. 12.6 is shown rounded as "13" but read by
  // AsInteger as 12, so display and value must not be derived from each other.
  n->SetAsFloat(12.6);
  // A text field takes an integer by turning it into its digits, here "5".
  name->SetAsInteger(5);
  EXPECT_EQ(rate->DisplayText(), "67%");
  EXPECT_EQ(n->DisplayText(), "13");
  EXPECT_EQ(name->DisplayText(), "5");
  EXPECT_EQ(n->AsInteger(), 12);
  rs.Post();
  EXPECT_EQ(rs.RecordCount(), 1u);
}

// A template with every element: a file saved from it loads back into the
// same template, saved again byte for byte.
TEST(Template, EveryElementSurvivesSaveAndLoad) {
  Report r;
  r.Page().orientation = 2;
  r.Page().paperLength = 42.0;
  r.Page().leftMargin = 0.8;
  r.AddParameter("标题", kText)->SetAsString("全国象棋锦标赛");
  r.AddParameter("轮次", kInteger)->SetAsInteger(3);
  r.AddParameter("Scale", kNumber)->SetAsFloat(1.5);
  // The length is passed because the bytes hold a zero; built from the bare literal, the string
  // would end there and the round trip would not test binary data.
  r.AddPictureFromBytes(std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
  Recordset& rs = *r.GetDetailGrid()->GetRecordset();
  rs.AddField("id", kInteger);
  rs.AddField("name", kText);
  rs.AddField("summation", kNumber)->SetFormat("0.00");
  rs.SetSortFields("summation DESC;name");
  Ref<Section> head = r.AddSection("ReportHeader1", Section::ReportHeader);
  head->height = 2.5;
  Ref<Control> title = head->AddControl(Control::ParameterBox, "title");
  title->dataName = "标题";
  title->fontSize = 16;
  title->bold = true;
  title->align = kAlignCenter;
  Ref<Control> logo = head->AddControl(Control::Picture, "logo");
  // This control points into the report's shared picture list by index, whereas "own" below
  // carries its bytes itself. Both ways of storing a picture have to survive the save.
  logo->pictureIndex = 0;
  Ref<Control> own = head->AddControl(Control::Picture, "own");
  // Starts with a zero byte, so the explicit length is what keeps the string from being empty.
  own->picture = std::string("\0\xff\x10", 3);
  Ref<Control> qr = head->AddControl(Control::QrBox, "qr");
  qr->text = "https://example.org/e/[#轮次#]";
  head->AddControl(Control::FieldBox, "who")->dataName = "name";
  head->AddControl(Control::Text, "note")->text = "第[#轮次#]轮";
  head->flags[3] = 1;
  Ref<Section> foot = r.AddSection("ReportFooter1", Section::ReportFooter);
  foot->visible = false;

  DetailGrid& g = *r.GetDetailGrid();
  g.setting = 7;
  g.pageColumns = 2;
  g.recordsPerPage = 25;
  g.titleSection.height = 0.9;
  g.titleSection.setting = 2;
  g.contentSection.height = 0.55;
  g.contentSection.alternatingColor = 0xFFC8C8;
  g.contentSection.flags[1] = 0;
  Ref<Column> c1 = g.AddColumn("id", "编号", "id", 1.5);
  c1->contentCell.SetTextAlign(kAlignRight);
  c1->contentCell.SetFlag(0, 1);
  c1->titleCell.SetFlag(1, 1);
  c1->titleCell.SetFlag(2, 0);
  g.AddColumn("name", "姓名", "name", 3);
  g.AddColumn("s1", "R1", "summation", 1.2)->visible = false;
  Ref<ColumnTitleGroup> tg = g.AddTitleGroup("Title", "成绩");
  // Title groups refer to columns by name, so the columns are added to the grid first. The nested
  // group checks that the tree, and not just its top level, is saved.
  tg->AddColumn("id");
  Ref<ColumnTitleGroup> sub = tg->AddGroup("Sub", "子");
  sub->AddColumn("name");
  Ref<Group> gr = g.AddGroup("G1");
  gr->byField = "id";
  gr->header.spanColumn = "id";
  gr->header.spanFlag = 1;
  gr->header.setting = 3;
  gr->header.flags[1] = 1;
  gr->header.AddBox(Control::FieldBox, "name");
  gr->footer.height = 0.4;

  const std::string path = pf::JoinPath(pf::test::MakeTempDir("tpl"), "样式.grf");
  ASSERT_TRUE(r.SaveToFile(path)) << r.LastError();
  // Taken from the same unchanged report as the file, this text is the reference for the reloaded
  // model and, at the end, for the bytes on disk.
  const std::string first = r.SaveToText();

  Report back;
  ASSERT_TRUE(back.LoadFromFile(path)) << back.LastError();
  EXPECT_EQ(back.SaveToText(), first);
  // Spot checks of what was read, beyond the text comparison.
  EXPECT_EQ(back.ParameterByName("轮次")->AsInteger(), 3);
  EXPECT_EQ(back.FieldByName("summation")->Format(), "0.00");
  EXPECT_EQ(back.GetDetailGrid()->GetRecordset()->SortFields(), "summation DESC;name");
  // The list is compared as raw bytes, which shows that the embedded zero did not cut the picture
  // short.
  EXPECT_EQ(back.Pictures().at(0), r.Pictures().at(0));
  EXPECT_EQ(back.SectionByName("ReportHeader1")->ControlByName("own")->picture, own->picture);
  EXPECT_FALSE(back.SectionByName("ReportFooter1")->Visible());
  EXPECT_EQ(back.GetDetailGrid()->contentSection.alternatingColor, 0xFFC8C8u);
  EXPECT_EQ(back.GetDetailGrid()->ColumnByName("id")->titleCell.Flag(1), 1);
  EXPECT_EQ(back.GetDetailGrid()->TitleGroupByName("Sub")->text, "子");
  EXPECT_EQ(back.GetDetailGrid()->GroupByName("G1")->header.spanColumn, "id");
  // With orientation 2 the width comes from paperLength, so 42.0 here proves that both page values
  // were read.
  EXPECT_EQ(back.Page().PageWidth(), 42.0);
  EXPECT_FALSE(back.Modified());

  // A save that cannot be made says why and leaves the file as it was.
  back.SetModified(true);
  // Makes the model differ from the saved text; if the failing save touched the first file, the
  // last comparison would notice.
  back.AddParameter("extra", kText);
  // The parent directory "absent" does not exist, which makes the save fail.
  EXPECT_FALSE(back.SaveToFile(pf::JoinPath(pf::test::MakeTempDir("tpl"), "absent/样式.grf")));
  EXPECT_FALSE(back.LastError().empty());
  EXPECT_TRUE(back.Modified());
  std::string onDisk;
  ASSERT_TRUE(pf::ReadWholeFile(path, onDisk));
  EXPECT_EQ(onDisk, first);
}

TEST(Template, AbsentNamesGiveNullAndCallsThroughNullThrow) {
  Report r;
  r.AddSection("ReportHeader1", Section::ReportHeader);
  r.GetDetailGrid()->AddColumn("a", "A", "a", 1);
  r.GetDetailGrid()->AddTitleGroup("T", "T");
  EXPECT_EQ(r.FieldByName("nope"), nullptr);
  EXPECT_EQ(r.ParameterByName("nope"), nullptr);
  EXPECT_EQ(r.SectionByName("ReportFooter1"), nullptr);
  EXPECT_EQ(r.SectionByName("ReportHeader1")->ControlByName("logo"), nullptr);
  EXPECT_EQ(r.GetDetailGrid()->ColumnByName("b"), nullptr);
  EXPECT_EQ(r.GetDetailGrid()->TitleGroupByName("U"), nullptr);
  EXPECT_EQ(r.GetDetailGrid()->GroupByName("G"), nullptr);
  // An index past the end gives null just as an unknown name does; this grid has no groups at all.
  EXPECT_EQ(r.GetDetailGrid()->GroupAt(0), nullptr);
  EXPECT_FALSE(r.GetDetailGrid()->RemoveColumn("b"));
  EXPECT_FALSE(r.GetDetailGrid()->RemoveTitleGroup("U"));
  // Holding a null Ref is harmless, and the exception comes only when a member is reached through
  // it. Handlers can therefore test a lookup first or let the call fail.
  Ref<Field> none = r.FieldByName("nope");
  EXPECT_THROW(none->SetAsString("x"), ReportError);
  EXPECT_THROW(r.SectionByName("x")->SetVisible(false), ReportError);
}

TEST(Template, FindAndRemoveColumnsAndTitleGroups) {
  Report r;
  DetailGrid& g = *r.GetDetailGrid();
  g.AddColumn("a", "A", "a", 1);
  g.AddColumn("b", "B", "b", 1);
  Ref<ColumnTitleGroup> t = g.AddTitleGroup("T", "T");
  t->AddGroup("T1", "t1")->AddColumn("a");
  // The refused duplicate must leave no trace. Columns a and b exist, this add throws, and
  // removing "a" later leaves exactly one column; a leftover second "a" would make it two.
  EXPECT_THROW(g.AddColumn("a", "A", "a", 1), ReportError);
  // T1 sits inside T, so removal by name has to search nested groups and take out only the match,
  // leaving its parent in place.
  EXPECT_TRUE(g.RemoveTitleGroup("T1"));
  EXPECT_EQ(g.TitleGroupByName("T1"), nullptr);
  EXPECT_NE(g.TitleGroupByName("T"), nullptr);
  EXPECT_TRUE(g.RemoveColumn("a"));
  ASSERT_EQ(g.columns.size(), 1u);
  EXPECT_EQ(g.columns[0]->name, "b");

  Ref<Section> head = r.AddSection("ReportHeader1", Section::ReportHeader);
  head->AddControl(Control::Picture, "logo");
  // Section names are unique across kinds: asking for a footer does not make the header's name
  // available again.
  EXPECT_THROW(r.AddSection("ReportHeader1", Section::ReportFooter), ReportError);
  EXPECT_TRUE(head->RemoveControl("logo"));
  // Removing a name that is already gone returns false and does not throw.
  EXPECT_FALSE(head->RemoveControl("logo"));
  EXPECT_TRUE(r.RemoveSection("ReportHeader1"));
  EXPECT_EQ(r.SectionByName("ReportHeader1"), nullptr);
}

// A template that does not load leaves an empty report, whatever was loaded
// before, and the report still runs.
TEST(Template, BrokenTemplateGivesEmptyReport) {
  const std::string dir = pf::test::MakeTempDir("broken");
  // The cases fail at different depths. The first and last are not valid JSON, "other.grf" has a
  // foreign format and "array.grf" is no object. "dup.grf" parses and has the right format but
  // fails at its second field "a", after the first was accepted, so half-read content has to be
  // dropped too.
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"truncated.grf", "{\"format\":\"tavrix-report\",\"sections\":[{\"name\":"},
      {"other.grf", "{\"format\":\"something-else\"}"},
      {"array.grf", "[1,2,3]"},
      {"dup.grf", "{\"format\":\"tavrix-report\",\"recordset\":{\"fields\":[{\"name\":\"a\"},{\"name\":\"a\"}]}}"},
      {"binary.grf", "\x01\x02\xff"},
  };
  for (const Case& c : cases) {
    std::string path = pf::JoinPath(dir, c.name);
    ASSERT_TRUE(pf::WriteFileAtomic(path, c.content));
    Report r;
    // Gives the report content before the load, so the emptiness checks below prove that a failed
    // load clears the old model as well as the new one.
    r.AddSection("ReportHeader1", Section::ReportHeader);
    r.GetDetailGrid()->GetRecordset()->AddField("id", kInteger);
    EXPECT_FALSE(r.LoadFromFile(path)) << c.name;
    // The error has to name the file, so a user with many templates can tell which one failed.
    EXPECT_NE(r.LastError().find(c.name), std::string::npos) << r.LastError();
    EXPECT_TRUE(r.Sections().empty()) << c.name;
    EXPECT_EQ(r.FieldByName("id"), nullptr) << c.name;
    EXPECT_TRUE(r.GetDetailGrid()->columns.empty()) << c.name;
    EXPECT_TRUE(r.Generate());
  }
  Report missing;
  EXPECT_FALSE(missing.LoadFromFile(pf::JoinPath(dir, "absent.grf")));
}

// Sorting by a field list keeps posting order on equal keys; texts compare
// in GBK order (pinyin for common characters).
TEST(Recordset, SortIsStableAndUsesGbkOrder) {
  Report r;
  Recordset& rs = *r.GetDetailGrid()->GetRecordset();
  Ref<Field> troop = rs.AddField("troop", kText);
  Ref<Field> comp = rs.AddField("compositor", kInteger);
  // Records the posting position, which lets the expected order show how ties were settled.
  Ref<Field> seq = rs.AddField("seq", kInteger);
  struct Row {
    const char* troop;
    int comp;
  } rows[] = {{"张家队", 2}, {"李家队", 1}, {"张家队", 1}, {"李家队", 1}, {"张家队", 2}, {"安平队", 9}, {"张家队", 1}};
  int n = 0;
  for (const Row& row : rows) {
    rs.Append();
    troop->SetAsString(row.troop);
    comp->SetAsInteger(row.comp);
    seq->SetAsInteger(n++);
    rs.Post();
  }
  // Both keys count, the first one most. The 李家队 rows 1 and 3 tie on (李家队, 1) and stay in that
  // order; 张家队 gives 2 and 6 with compositor 1, then 0 and 4 with 2. Comparing by Unicode code
  // point would put 张 before 李, so this order also proves the GBK comparison.
  rs.SortRecords("troop;compositor", 1, 1);
  std::vector<long long> order;
  for (size_t i = 0; i < rs.RecordCount(); ++i) order.push_back(rs.RecordAt(i)[seq->Index()].i);
  // 安 < 李 < 张 in GBK; equal (troop, compositor) keep posting order.
  EXPECT_EQ(order, (std::vector<long long>{5, 1, 3, 2, 6, 0, 4}));

  // The largest compositor is 9, held only by the row with seq 5, so the check does not depend on
  // how ties fall.
  rs.SortRecords("compositor DESC", 1, 1);
  EXPECT_EQ(rs.RecordAt(0)[seq->Index()].i, 5);
  // A known first key does not rescue the list: one unknown name refuses the whole sort.
  EXPECT_THROW(rs.SortRecords("troop;nope", 1, 1), ReportError);
}

// A report whose sink fills three records; `fields` are looked up at
// initialise and used at fetch.
struct Filling : LambdaSink {
  // Must be set before Generate, since both handlers go through it. The sink does not own the
  // report.
  Report* r = nullptr;
  Ref<Field> id, name;
  int fetched = 0;
  Filling() {
    // Both handlers capture this object's address, so a copy would run them against the original;
    // the tests create it in place with make_shared.
    init = [this] {
      id = r->FieldByName("id");
      // The field outlives a run. A second sink on the same report finds "id" already there, and
      // adding it again would throw.
      if (!id) id = r->GetDetailGrid()->GetRecordset()->AddField("id", kInteger);
      name = r->FieldByName("name");
    };
    fetch = [this] {
      Recordset& rs = *r->GetDetailGrid()->GetRecordset();
      for (int i = 1; i <= 3; ++i) {
        rs.Append();
        id->SetAsInteger(i);
        // The name field is optional: a template without it leaves the Ref null, and the test here
        // avoids a call through null that would end the handler.
        if (name) name->SetAsString("选手" + std::to_string(i));
        rs.Post();
        ++fetched;
      }
    };
  }
};

TEST(Events, StartRaisesInitialiseThenFetchOnce) {
  Report r;
  auto sink = std::make_shared<Filling>();
  sink->r = &r;
  unsigned long cookie = r.ConnectEvents(sink);
  // Connecting writes the cookie into the sink, and disconnecting puts kNotConnected back. That
  // mark is how the second connect below can be refused.
  EXPECT_EQ(sink->m_dwCookie, cookie);
  EXPECT_NE(cookie, ReportEventSink::kNotConnected);
  EXPECT_THROW(r.ConnectEvents(sink), ReportError);  // connected already
  EXPECT_TRUE(r.Generate());
  EXPECT_EQ(sink->log, "1 2 ");
  EXPECT_EQ(r.GetDetailGrid()->GetRecordset()->RecordCount(), 3u);

  // Refresh: the old sink goes, a new one comes; each record once.
  EXPECT_TRUE(r.DisconnectEvents(cookie));
  EXPECT_EQ(sink->m_dwCookie, ReportEventSink::kNotConnected);
  // A cookie works once; after the disconnect it no longer stands for a connection.
  EXPECT_FALSE(r.DisconnectEvents(cookie));
  auto fresh = std::make_shared<Filling>();
  fresh->r = &r;
  r.ConnectEvents(fresh);
  // A new run starts from an empty recordset. Each run posts three records, so if the earlier ones
  // were kept the count below would be 6.
  r.Generate();
  EXPECT_EQ(sink->log, "1 2 ");  // the disconnected sink got nothing more
  EXPECT_EQ(fresh->log, "1 2 ");
  const Recordset& rs = *r.GetDetailGrid()->GetRecordset();
  ASSERT_EQ(rs.RecordCount(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rs.RecordAt(i)[0].i, static_cast<long long>(i + 1));
}

// A call that fails inside a handler ends that handler only: what it posted
// stays, the half-made record goes, later handlers and events still run.
TEST(Events, FailingCallEndsItsHandlerAndKeepsPostedRecords) {
  struct Case {
    const char* what;
    // Runs after two records are posted and none is open, which is why a bare write or Post is a
    // failing call here.
    std::function<void(Report&, Ref<Field>)> fail;
  } cases[] = {
      {"write with no record appended", [](Report&, Ref<Field> f) { f->SetAsInteger(1); }},
      {"call through a field the template lacks", [](Report& r, Ref<Field>) { r.FieldByName("absent")->SetAsInteger(1); }},
      {"post without append", [](Report& r, Ref<Field>) { r.GetDetailGrid()->GetRecordset()->Post(); }},
      {"sort by an unknown field", [](Report& r, Ref<Field>) { r.GetDetailGrid()->GetRecordset()->SortRecords("x", 1, 1); }},
      {"duplicate field", [](Report& r, Ref<Field>) { r.GetDetailGrid()->GetRecordset()->AddField("id", kText); }},
  };
  for (const Case& c : cases) {
    Report r;
    // The field must exist beforehand, both for the handler's lookup and for the duplicate case to
    // collide with it.
    r.GetDetailGrid()->GetRecordset()->AddField("id", kInteger);
    auto sink = std::make_shared<LambdaSink>();
    auto second = std::make_shared<LambdaSink>();
    bool after = false;
    sink->fetch = [&] {
      Recordset& rs = *r.GetDetailGrid()->GetRecordset();
      Ref<Field> id = r.FieldByName("id");
      for (int i = 0; i < 2; ++i) {
        rs.Append();
        id->SetAsInteger(i);
        rs.Post();
      }
      c.fail(r, id);
      // Reached only if the failing call returned normally, so the flag shows whether the
      // exception really ended the handler.
      after = true;
    };
    bool secondRan = false;
    second->fetch = [&] { secondRan = true; };
    r.ConnectEvents(sink);
    r.ConnectEvents(second);
    // Generate catches the handler's exception and returns false, yet it goes on to the second
    // sink; false therefore does not mean that nothing was produced.
    EXPECT_FALSE(r.Generate()) << c.what;
    EXPECT_FALSE(after) << c.what;
    EXPECT_TRUE(secondRan) << c.what;
    EXPECT_EQ(r.GetDetailGrid()->GetRecordset()->RecordCount(), 2u) << c.what;
    EXPECT_EQ(sink->log, "1 2 ") << c.what;
  }
}

TEST(Events, HalfMadeRecordIsDropped) {
  Report r;
  Ref<Field> id = r.GetDetailGrid()->GetRecordset()->AddField("id", kInteger);
  auto sink = std::make_shared<LambdaSink>();
  sink->fetch = [&] {
    Recordset& rs = *r.GetDetailGrid()->GetRecordset();
    rs.Append();
    id->SetAsInteger(1);
    rs.Post();
    rs.Append();
    id->SetAsInteger(2);
    // Thrown between Append and Post, while the record with id 2 is open. The record with id 1 is
    // already posted and has to stay.
    throw ReportError("gave up");
  };
  r.ConnectEvents(sink);
  EXPECT_FALSE(r.Generate());
  const Recordset& rs = *r.GetDetailGrid()->GetRecordset();
  ASSERT_EQ(rs.RecordCount(), 1u);
  EXPECT_EQ(rs.RecordAt(0)[0].i, 1);
  // The recordset must also leave its editing state, or the dropped record would still be open for
  // the next caller.
  EXPECT_FALSE(rs.Editing());
}

// Field references held across a template reload do not dangle: using them
// is a failing call.
TEST(Events, ReferenceFromAnEarlierTemplateFailsCleanly) {
  Report r;
  Ref<Field> old = r.GetDetailGrid()->GetRecordset()->AddField("id", kInteger);
  // Reloading the report's own text rebuilds the fields, so an equal "id" exists afterwards but is
  // a new object, and the old Ref no longer belongs to the report.
  ASSERT_TRUE(r.LoadFromText(r.SaveToText()));
  // Opens a record so that the throw below can only come from the outdated reference; the write
  // through a fresh lookup then succeeds in the same record.
  r.GetDetailGrid()->GetRecordset()->Append();
  EXPECT_THROW(old->SetAsInteger(1), ReportError);
  EXPECT_NO_THROW(r.FieldByName("id")->SetAsInteger(1));
}

TEST(Report, ExpandTextAndParametersAsNumbers) {
  Report r;
  r.AddParameter("Round", kInteger)->SetAsInteger(4);
  Ref<Parameter> rate = r.AddParameter("Rate", kNumber);
  rate->SetFormat("0.0");
  rate->SetAsFloat(2.25);
  // Parameters are inserted through their display format, so 2.25 under "0.0" appears as 2.3. An
  // unknown name becomes empty text, which leaves two spaces in a row, and a mark that is never
  // closed is copied as it stands.
  EXPECT_EQ(r.ExpandText("第[#Round#]轮 [#Rate#] [#none#] [#open"), "第4轮 2.3  [#open");
  EXPECT_EQ(rate->AsInteger(), 2);
}

}  // namespace

// Templates are outside text: nesting past the reader's limit and values of
// the wrong type are refused or read as defaults, never thrown out of the
// load, and the refusal says what was wrong.
TEST(Report, HostileTemplatesAreRefusedOrReadWithoutThrowing) {
  // The brackets balance, so depth is the only reason to refuse this text.
  const std::string deep = "{\"format\":\"tavrix-report\",\"sections\":" + std::string(3000, '[') +
                           std::string(3000, ']') + "}";
  struct Case {
    std::string text;
    bool loads;
  };
  // The last two cases carry much the same wrongly typed values, but in the loading one the
  // parameters, fields and sections have names. A bad value falls back to a default; a missing
  // name refuses the template. Numbers such as 1e300 fit no integer type and must be handled
  // before conversion.
  const std::vector<Case> cases = {
      {deep, false},
      {"[1,2,3]", false},
      {R"({"format":"tavrix-report","version":"x","page":[1],"parameters":[1,"a",{"value":[1]}],
           "recordset":{"fields":[7,{"name":5,"type":1e300}]},
           "sections":[3,{"kind":"a","height":"b","flags":{"1":1e300,"2":"x"},"controls":[1,{"left":[],"flags":7}]}],
           "detailGrid":{"setting":1e300,"titleSection":[2],"contentSection":{"alternatingColor":-1e300},
                         "columns":["c",{"titleCell":"t","contentCell":[1]}],"titleGroups":[1,{"items":[1,{"group":5}]}],
                         "groups":[2,{"header":"h","footer":[1]}]}})",
       false},  // nameless parameters, fields and sections
      {R"({"format":"tavrix-report","version":"x","page":[1],"parameters":[{"name":"p","value":[1]}],
           "recordset":{"fields":[{"name":"f","type":"x"}]},
           "sections":[{"name":"s","kind":"a","height":"b","flags":{"1":1e300,"2":"x"},"controls":[1,{"left":[],"flags":7}]}],
           "detailGrid":{"setting":1e300,"titleSection":[2],"contentSection":{"alternatingColor":-1e300},
                         "columns":[{"name":"c","width":"w","titleCell":"t","contentCell":[1]}],
                         "titleGroups":[1,{"name":"g","items":[1,{"group":5},{"column":"c"}]}],
                         "groups":[{"name":"gr","header":"h","footer":[1]}]}})",
       true},
  };
  for (const Case& c : cases) {
    Report r;
    bool ok = false;
    // Only the first 60 characters go into the message, which keeps the thousands of brackets out
    // of a failure report.
    EXPECT_NO_THROW(ok = r.LoadFromText(c.text)) << c.text.substr(0, 60);
    EXPECT_EQ(ok, c.loads) << c.text.substr(0, 60);
    if (!ok) {
      EXPECT_FALSE(r.LastError().empty());
      continue;
    }
    // What loads saves and loads again the same.
    {
      Report again;
      // The comparison uses text saved from the loaded report, not the input, because wrongly
      // typed values have been replaced by then. From that point a further round trip must change
      // nothing.
      ASSERT_TRUE(again.LoadFromText(r.SaveToText()));
      EXPECT_EQ(again.SaveToText(), r.SaveToText());
    }
  }
  Report r;
  EXPECT_FALSE(r.LoadFromText(deep));
  // The message has to mention the nesting, so a general parse error would not be enough.
  EXPECT_NE(r.LastError().find("nested"), std::string::npos) << r.LastError();
}
