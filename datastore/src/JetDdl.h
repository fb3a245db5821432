#pragma once
// Jet column types in CREATE TABLE / ALTER TABLE text, translated to declared
// types that SQLite stores with the right affinity while keeping the Jet word,
// so that the ADO type number can be read back from the declared type.
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct Token {
  enum Kind { Word, Ident, String, Number, Punct, End } kind = End;
  std::string text;  // as written (quotes included)
  std::string lead;  // white space and comments before it
  // The name a Word or Ident stands for (quotes removed).
  std::string Name() const;
  bool Is(std::string_view word) const;  // Word, ASCII case-insensitive
  bool IsPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
};

std::vector<Token> Tokenize(std::string_view sql);
std::string Render(const std::vector<Token>& toks, size_t from, size_t to);

// Where a non-constant default goes: in CREATE TABLE it stays an expression
// (each new row gets its own date); in ALTER TABLE ADD, SQLite needs a
// constant, so it becomes today's value.
enum class DefaultMode { Expression, Constant };

// A column definition after the column name ("INTEGER not null default 0",
// "BIT not null default True", "memo", "COUNTER") in SQLite form. `counterKey`
// makes a COUNTER/AUTOINCREMENT column the table's INTEGER PRIMARY KEY
// AUTOINCREMENT; without it the column is a plain INTEGER.
std::string TranslateColumnDef(std::string_view jetDef, DefaultMode mode, bool counterKey = true,
                               bool* isCounter = nullptr);

// A CREATE TABLE statement with Jet types in SQLite form; other text unchanged.
std::string TranslateCreateTable(std::string_view sql);

// ADO type number from a declared column type; 0 for an empty declaration.
int AdoTypeFromDecl(std::string_view decl);

// The pieces of a CREATE TABLE text: text up to and including '(', the items
// between the top-level commas, and the text from ')' on.
struct CreateParts {
  std::string head;
  std::vector<std::string> items;
  std::string tail;
};
bool SplitCreateTable(std::string_view sql, CreateParts& out);

// The column name an item defines, or empty for a table constraint.
std::string ItemColumnName(std::string_view item);

// Default expression of a translated column definition ("0", "-1",
// "(date('now','localtime'))"), or empty when it has none. `notNull` tells
// whether it has NOT NULL.
std::string DefaultOf(std::string_view sqliteDef, bool* notNull);

}  // namespace ds
