/*
 * Turns Jet-style table and column definitions into SQL text that SQLite accepts, and reads the
 * default, the NOT NULL mark and the ADO type number out of a declaration. All of it works on the
 * token list from Tokenize, in which each token carries the white space and comments before it, so
 * Render can give back any stretch as it was written. A whole CREATE TABLE is first cut into
 * column and constraint items; a look over all of them settles whether the counter column can be
 * the key, and then each column is translated with that decision. No state is kept between calls;
 * the only outside input is the clock, read when a date default has to be a literal.
 */
#include "JetDdl.h"

#include <cctype>
#include <ctime>
#include <initializer_list>

#include "Internal.h"
#include "platform/format.h"

namespace ds {
namespace {

bool IsAny(const Token& t, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (t.Is(w)) return true;
  return false;
}

// Bytes from 0x80 up count as letters, so an unquoted UTF-8 name stays one word. The parameter is
// unsigned because isalpha and isalnum are undefined for negative values.
bool WordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool WordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Index of the token after the parenthesis group that opens at `i`.
size_t SkipGroup(const std::vector<Token>& t, size_t i) {
  // In "TEXT(10,2)" the group opens at index 1 and closes at 5, so 6 is returned. For a group that
  // is never closed the result is the index of the end mark, which is still a valid index.
  int depth = 0;
  for (; i < t.size() && t[i].kind != Token::End; ++i) {
    if (t[i].IsPunct('(')) ++depth;
    if (t[i].IsPunct(')') && --depth == 0) return i + 1;
  }
  return i;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // A blank string must leave here: substr throws when it is given npos as the start.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Words that start a constraint. TranslateColumnDef checks the first token against them, so that a
// definition without a type, such as "NOT NULL", is not read as having a type called NOT.
const char* const kConstraintWords[] = {"NOT", "NULL", "DEFAULT", "PRIMARY", "UNIQUE", "CHECK",
                                        "REFERENCES", "CONSTRAINT", "COLLATE", "GENERATED", "AS",
                                        "WITH"};

bool IsConstraintWord(const Token& t) {
  for (auto w : kConstraintWords)
    if (t.Is(w)) return true;
  return false;
}

bool IsCounterWord(const Token& t) { return IsAny(t, {"COUNTER", "AUTOINCREMENT", "IDENTITY"}); }

std::string Today(const char* fmt) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The longest format used here, date and time, needs 19 characters and the closing zero.
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

// Columns named by a table-level "[CONSTRAINT n] PRIMARY KEY (a, b)" item.
bool TablePrimaryKey(std::string_view item, std::vector<std::string>& cols) {
  auto t = Tokenize(item);
  size_t i = 0;
  if (t[i].Is("CONSTRAINT")) i += 2;
  if (i + 1 >= t.size() || !t[i].Is("PRIMARY") || !t[i + 1].Is("KEY")) return false;
  // Parentheses and commas are passed over by their kind, so "PRIMARY KEY (a DESC, b)" gives a and
  // b. A column written [Desc] is kept, because Is matches bare words only.
  for (i += 2; i < t.size() && t[i].kind != Token::End; ++i)
    if (t[i].kind == Token::Word || t[i].kind == Token::Ident) {
      if (IsAny(t[i], {"ASC", "DESC"})) continue;
      cols.push_back(t[i].Name());
    }
  return true;
}

}  // namespace

std::string Token::Name() const {
  if (kind == Ident || kind == String) {
    // The length check keeps size() - 2 from wrapping round when the token is a lone quote at the
    // end of the text.
    if (text.size() >= 2) return text.substr(1, text.size() - 2);
  }
  return text;
}

// Only a bare word can be a keyword: [Primary] or 'YES' never matches, so quoted names and texts
// cannot change how a statement is read.
bool Token::Is(std::string_view word) const { return kind == Word && EqualsNoCase(text, word); }

// Has no failure result: an unclosed comment or quote simply runs to the end of the text. Even
// empty input gives an end mark and four spares, which is why callers index the first few tokens
// without a size check.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  std::string lead;
  while (true) {
    // white space and comments belong to the next token
    while (i < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (std::isspace(c)) {
        lead += s[i++];
      } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
        // The line break is left for the white space branch, so it stays in the lead; without it a
        // rendered comment would swallow the text after it.
        size_t e = s.find('\n', i);
        e = e == std::string_view::npos ? s.size() : e;
        lead.append(s.substr(i, e - i));
        i = e;
      } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t e = s.find("*/", i + 2);
        e = e == std::string_view::npos ? s.size() : e + 2;
        lead.append(s.substr(i, e - i));
        i = e;
      } else {
        break;
      }
    }
    Token t;
    t.lead = std::move(lead);
    // A moved-from string has unspecified content, so it is emptied before it collects the next
    // lead.
    lead.clear();
    if (i >= s.size()) {
      t.kind = Token::End;
      out.push_back(std::move(t));
      // Spare end marks, so that a parser may look a few tokens ahead.
      out.resize(out.size() + 4);
      return out;
    }
    const size_t b = i;
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Moves `i` from the opening mark to just past the closing one. With `doubled`, two closing
    // marks in a row are part of the content, so 'it''s' is one token; in brackets the first ]
    // ends the name.
    auto quoted = [&](char close, bool doubled) {
      ++i;
      while (i < s.size()) {
        if (s[i] == close) {
          if (doubled && i + 1 < s.size() && s[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          return;
        }
        ++i;
      }
    };
    if (WordStart(c)) {
      while (i < s.size() && WordChar(static_cast<unsigned char>(s[i]))) ++i;
      t.kind = Token::Word;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A sign belongs to the number only right after an e: "1.5e-3" is one token, while "2-1" is
      // three.
      while (i < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[i]);
        if (std::isalnum(d) || d == '.') {
          ++i;
        } else if ((d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')) {
          ++i;
        } else {
          break;
        }
      }
      t.kind = Token::Number;
    } else if (c == '[') {
      quoted(']', false);
      t.kind = Token::Ident;
    } else if (c == '"' || c == '`') {
      quoted(static_cast<char>(c), true);
      t.kind = Token::Ident;
    } else if (c == '\'') {
      quoted('\'', true);
      t.kind = Token::String;
    } else {
      // Punctuation is one character per token, so -1 arrives as a sign and a number; DefaultOf
      // joins them again.
      ++i;
      t.kind = Token::Punct;
    }
    t.text = std::string(s.substr(b, i - b));
    out.push_back(std::move(t));
  }
}

std::string Render(const std::vector<Token>& toks, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < toks.size(); ++i) out += toks[i].lead + toks[i].text;
  return out;
}

// Takes the text after the column name: the type is rewritten first, then the remaining tokens are
// copied apart from those handled below. With `counterKey`, "COUNTER NOT NULL PRIMARY KEY" becomes
// "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL".
std::string TranslateColumnDef(std::string_view jetDef, DefaultMode mode, bool counterKey,
                               bool* isCounter) {
  auto t = Tokenize(jetDef);
  std::string out;
  size_t i = 0;
  bool counter = false;
  if (t[i].kind == Token::Word && !IsConstraintWord(t[i])) {
    const Token& type = t[i++];
    size_t afterSize = (t[i].IsPunct('(')) ? SkipGroup(t, i) : i;
    if (IsCounterWord(type)) {
      counter = true;
      // Arguments as in COUNTER(1,1) are dropped, since SQLite allows AUTOINCREMENT only on a
      // column declared INTEGER PRIMARY KEY.
      out = counterKey ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "INTEGER";
    } else if (IsAny(type, {"MEMO", "NOTE", "LONGCHAR"})) {
      // Keeps the Jet word for the type number and gives the column text
      // affinity (a bare MEMO would turn "007" into 7).
      out = UpperAscii(type.text) + " TEXT";
    } else {
      out = type.text + Render(t, i, afterSize);
    }
    i = afterSize;
  }
  for (; i < t.size() && t[i].kind != Token::End; ++i) {
    const Token& k = t[i];
    if (k.Is("WITH") && i + 1 < t.size() && IsAny(t[i + 1], {"COMPRESSION", "COMP"})) {
      ++i;  // Jet's text compression has no meaning here
      continue;
    }
    // The type text above already holds PRIMARY KEY, and SQLite refuses a second one, so the
    // column's own key clause is left out with its constraint name and sort order.
    if (counter && counterKey) {
      if (k.Is("CONSTRAINT") && i + 2 < t.size() && t[i + 2].Is("PRIMARY")) {
        i += 1;  // the constraint name; PRIMARY KEY follows
        continue;
      }
      if (k.Is("PRIMARY") && i + 1 < t.size() && t[i + 1].Is("KEY")) {
        ++i;
        if (i + 1 < t.size() && IsAny(t[i + 1], {"ASC", "DESC"})) ++i;
        continue;
      }
    }
    if (k.Is("DEFAULT") && i + 1 < t.size() && t[i + 1].kind != Token::End) {
      const Token& v = t[i + 1];
      out += k.lead + k.text;
      // True is stored as -1, the value CopyTable also writes for yes/no columns. Left as a bare
      // word, YES would become the text 'YES' in SQLite.
      if (IsAny(v, {"TRUE", "YES", "ON"})) {
        out += " -1";
        ++i;
        continue;
      }
      if (IsAny(v, {"FALSE", "NO", "OFF"})) {
        out += " 0";
        ++i;
        continue;
      }
      if (IsAny(v, {"DATE", "NOW", "TIME"}) && i + 3 < t.size() && t[i + 2].IsPunct('(') &&
          t[i + 3].IsPunct(')')) {
        const bool date = v.Is("DATE"), now = v.Is("NOW");
        // SQLite takes a function call as a default only in parentheses and evaluates it at each
        // insert that omits the column. The other mode writes the present moment as a fixed
        // literal.
        if (mode == DefaultMode::Expression) {
          out += date ? " (date('now','localtime'))"
                      : now ? " (datetime('now','localtime'))" : " (time('now','localtime'))";
        } else {
          out += " '" + Today(date ? "%Y-%m-%d" : now ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S") + "'";
        }
        // Stops on the closing parenthesis; the loop's own step moves past it.
        i += 3;
        continue;
      }
      continue;  // any other default stays as written
    }
    out += k.lead + k.text;
  }
  if (isCounter) *isCounter = counter;
  return Trim(out);
}

// "CREATE TABLE t (a INT, b TEXT(5))" gives the head "CREATE TABLE t (", the items "a INT" and " b
// TEXT(5)", and the tail ")". Separating commas are in none of them, so the caller puts them back.
// After a false return `out` may be partly filled.
bool SplitCreateTable(std::string_view sql, CreateParts& out) {
  auto t = Tokenize(sql);
  size_t i = 0;
  if (!t[i].Is("CREATE")) return false;
  ++i;
  if (IsAny(t[i], {"TEMP", "TEMPORARY"})) ++i;
  if (!t[i].Is("TABLE")) return false;
  ++i;
  if (t[i].Is("IF") && t[i + 1].Is("NOT") && t[i + 2].Is("EXISTS")) i += 3;
  if (t[i].kind != Token::Word && t[i].kind != Token::Ident && t[i].kind != Token::String) return false;
  ++i;
  if (t[i].IsPunct('.')) i += 2;
  if (i >= t.size() || !t[i].IsPunct('(')) return false;
  out.head = Render(t, 0, i + 1);
  out.items.clear();
  int depth = 0;
  size_t start = i + 1;
  for (size_t j = i + 1; j < t.size(); ++j) {
    if (t[j].kind == Token::End) return false;
    if (t[j].IsPunct('(')) ++depth;
    if (t[j].IsPunct(')')) {
      if (depth == 0) {
        out.items.push_back(Render(t, start, j));
        out.tail = Render(t, j, t.size());
        return true;
      }
      --depth;
    }
    // Only commas outside inner parentheses separate items; the one in DECIMAL(10,2) is at depth
    // 1.
    if (depth == 0 && t[j].IsPunct(',')) {
      out.items.push_back(Render(t, start, j));
      start = j + 1;
    }
  }
  return false;
}

std::string ItemColumnName(std::string_view item) {
  auto t = Tokenize(item);
  if (t[0].kind == Token::End) return {};
  // An empty result tells the caller that the item is a table constraint. A column written [Check]
  // still counts as a column.
  if (IsAny(t[0], {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})) return {};
  return t[0].Name();
}

std::string TranslateCreateTable(std::string_view sql) {
  CreateParts p;
  // Statements without a column list, such as CREATE INDEX, come back unchanged.
  if (!SplitCreateTable(sql, p)) return std::string(sql);

  // A COUNTER column becomes the table's INTEGER PRIMARY KEY AUTOINCREMENT
  // when it is the only counter and no other column is the key; a table-level
  // "primary key (id)" naming it is then dropped (SQLite allows one key).
  std::string counterName;
  int counters = 0;
  int pkItem = -1;
  std::vector<std::string> pkCols;
  bool otherColumnKey = false;
  for (size_t k = 0; k < p.items.size(); ++k) {
    const std::string name = ItemColumnName(p.items[k]);
    if (name.empty()) {
      std::vector<std::string> cols;
      if (TablePrimaryKey(p.items[k], cols)) {
        pkItem = static_cast<int>(k);
        pkCols = cols;
      }
      continue;
    }
    auto t = Tokenize(p.items[k]);
    if (t.size() > 1 && IsCounterWord(t[1])) {
      ++counters;
      counterName = name;
    } else {
      // Looked for on other columns only; a counter's own PRIMARY KEY is removed by
      // TranslateColumnDef.
      for (size_t j = 1; j + 1 < t.size(); ++j)
        if (t[j].Is("PRIMARY") && t[j + 1].Is("KEY")) otherColumnKey = true;
    }
  }
  // With "id COUNTER, a TEXT, PRIMARY KEY (id)" this is true. With PRIMARY KEY (id, a), or with
  // two counters, it is false: counters become plain INTEGER and the key item stays.
  const bool counterKey = counters == 1 && !otherColumnKey &&
                          (pkItem < 0 || (pkCols.size() == 1 && EqualsNoCase(pkCols[0], counterName)));

  std::string out = p.head;
  bool first = true;
  for (size_t k = 0; k < p.items.size(); ++k) {
    if (counterKey && static_cast<int>(k) == pkItem) continue;
    // Goes by what has been written, not by `k`, because the dropped key may be the first item.
    if (!first) out += ",";
    first = false;
    const std::string name = ItemColumnName(p.items[k]);
    if (name.empty()) {
      out += p.items[k];
      continue;
    }
    auto t = Tokenize(p.items[k]);
    out += t[0].lead + t[0].text + " " +
           TranslateColumnDef(Render(t, 1, t.size()), DefaultMode::Expression, counterKey);
  }
  out += p.tail;
  return out;
}

// The first default comes back as written, quotes or parentheses included: "TEXT(20) DEFAULT 'x'
// NOT NULL" gives 'x' in its quotes and sets `notNull`. Without a default the result is empty.
std::string DefaultOf(std::string_view def, bool* notNull) {
  auto t = Tokenize(def);
  std::string out;
  if (notNull) *notNull = false;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].Is("NOT") && t[i + 1].Is("NULL") && notNull) *notNull = true;
    if (t[i].Is("DEFAULT") && out.empty()) {
      const Token& v = t[i + 1];
      if (v.IsPunct('(')) {
        out = Render(t, i + 1, SkipGroup(t, i + 1));
      } else if ((v.IsPunct('-') || v.IsPunct('+')) && i + 2 < t.size()) {
        out = v.text + t[i + 2].text;
      } else if (v.kind != Token::End) {
        out = v.text;
      }
    }
  }
  return Trim(out);
}

int AdoTypeFromDecl(std::string_view decl) {
  auto t = Tokenize(decl);
  // Zero means that the declaration does not start with a type word, as when it is empty.
  if (t[0].kind != Token::Word) return 0;
  const Token& w = t[0];
  const bool sized = t.size() > 1 && t[1].IsPunct('(');
  // The first word decides, so the "MEMO TEXT" written by TranslateColumnDef is still recognised
  // as a memo (203). TEXT depends on its size: TEXT(50) gives 202, plain TEXT 203.
  if (IsAny(w, {"COUNTER", "AUTOINCREMENT", "IDENTITY", "INTEGER", "INT", "LONG", "INT4", "INTEGER4", "MEDIUMINT"}))
    return 3;
  if (IsAny(w, {"SMALLINT", "SHORT", "INT2", "INTEGER2"})) return 2;
  if (IsAny(w, {"BYTE", "TINYINT", "INTEGER1"})) return 17;
  if (IsAny(w, {"BIGINT", "INT8"})) return 20;
  if (IsAny(w, {"BIT", "BOOLEAN", "BOOL", "LOGICAL", "LOGICAL1", "YESNO"})) return 11;
  if (IsAny(w, {"SINGLE", "REAL", "FLOAT4", "IEEESINGLE"})) return 4;
  if (IsAny(w, {"DOUBLE", "FLOAT", "FLOAT8", "IEEEDOUBLE", "NUMBER"})) return 5;
  if (IsAny(w, {"CURRENCY", "MONEY"})) return 6;
  if (IsAny(w, {"DATETIME", "DATE", "TIME", "TIMESTAMP"})) return 7;
  if (IsAny(w, {"DECIMAL", "NUMERIC", "DEC"})) return 131;
  if (IsAny(w, {"GUID", "UNIQUEIDENTIFIER"})) return 72;
  if (IsAny(w, {"VARCHAR", "NVARCHAR", "VARCHAR2", "STRING", "ALPHANUMERIC"})) return 202;
  if (IsAny(w, {"CHAR", "NCHAR", "CHARACTER"})) return 130;
  if (IsAny(w, {"TEXT", "NTEXT"})) return sized ? 202 : 203;
  if (IsAny(w, {"MEMO", "NOTE", "LONGTEXT", "LONGCHAR", "CLOB"})) return 203;
  if (IsAny(w, {"IMAGE", "LONGBINARY", "GENERAL", "OLEOBJECT", "BLOB"})) return 205;
  if (IsAny(w, {"BINARY", "VARBINARY"})) return 204;
  // Anything else by SQLite's own affinity rules.
  const std::string u = UpperAscii(std::string(decl));
  // The order matters, as in SQLite: INT is tested first, so "UNSIGNED BIG INT" gives 3, and a
  // name that fits no test is numeric.
  if (u.find("INT") != std::string::npos) return 3;
  if (u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos ||
      u.find("TEXT") != std::string::npos)
    return 203;
  if (u.find("BLOB") != std::string::npos) return 205;
  if (u.find("REAL") != std::string::npos || u.find("FLOA") != std::string::npos ||
      u.find("DOUB") != std::string::npos)
    return 5;
  return 131;
}

}  // namespace ds
