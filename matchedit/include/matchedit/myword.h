#pragma once
// CmyWord: the document writer behind the programme booklet and the other
// printed pages. It keeps a word processor's selection model in memory (font
// and style apply to the text typed next, alignment and line spacing belong to
// the cursor's paragraph, a new paragraph inherits both, tables are filled
// cell by cell) and saves the result as a .docx file: a zip holding
// [Content_Types].xml, the relationships, word/document.xml, word/styles.xml
// and any embedded pictures.
//
// No operation throws. Texts are written as given; characters an XML document
// cannot carry (control characters other than tab and line breaks, broken
// UTF-8) are dropped on the way out.
#include <functional>
#include <memory>
#include <string>

#include "matchedit/export.h"

class ME_API CmyWord {
 public:
  CmyWord();
  virtual ~CmyWord();
  CmyWord(const CmyWord&) = delete;
  CmyWord& operator=(const CmyWord&) = delete;

  // Starting the writer cannot fail: there is no outside program to start.
  // Create() makes a new blank document (and drops any earlier content).
  bool Create();
  bool CreateApplication();
  bool CreateDocument();

  // Typing at the cursor. A tab types a tab; "\n" (or "\r\n", "\r") starts a
  // new paragraph. With a whole table cell selected, the text replaces the
  // cell's content.
  void TypeText(const std::string& text);
  void NewParagraphs(int count);
  void TypeParagraphText(const std::string& text, int count);

  // Font of the text typed next. Colour is 0xBBGGRR (0 black).
  void SetFontStyle(int bold, int italic, int underline);
  void SetFont(const std::string& face, int size, int colour);
  // Line spacing of the cursor's paragraph: 0 single, 1 one and a half
  // lines, 2 double (other rules keep single spacing).
  void SetLineSpacingRule(int rule);
  // Alignment of the cursor's paragraph: 0 left, 1 centre, 2 right, 3 justified.
  void SetAlignment(int alignment);
  // Keeps the cursor's paragraph on the page of the paragraph or table that
  // follows it (a heading never ends a page); a new paragraph starts without.
  void SetKeepWithNext(bool keep);
  // Text that a line never breaks inside (a name): one a line has no room
  // for starts the next line whole.
  void TypeUnbroken(const std::string& text);
  void PageBreak();

  // Inserts a table with every border drawn at the cursor; it becomes the
  // current table and the cursor goes to its first cell.
  void AddTable(int rows, int columns);
  // Selects a whole cell of the current table (rows and columns count from
  // 1); outside the table nothing happens.
  void SelectCell(int row, int column);
  void WriteCell(int row, int column, const std::string& text);
  // Selects the cell and sets its font face, size, colour and highlight
  // colour index (0 none) for its text and the text typed next.
  void FormatCell(int row, int column, const std::string& face, int size, int colour,
                  int highlight);
  // Widths of the current table's columns in proportion to `parts` (one a
  // column); without, the columns share the width equally.
  void SetColumnWidths(const std::vector<int>& parts);
  // The current table stays on one page where it fits one, its rows are
  // never split, and its first row repeats on a page it runs onto.
  void KeepTableTogether();
  // Moving down out of a table puts the cursor in the paragraph after it.
  void MoveDown(int unit = 5, int count = 1, int extend = 0);

  // Embeds a picture file (PNG, JPEG, GIF or BMP) at the cursor as an inline
  // picture. False, and nothing inserted, when the file cannot be read or is
  // not a picture.
  bool InsertPicture(const std::string& path);

  // The whole document as .docx bytes. False with the reason in `err`.
  bool Build(std::string& bytes, std::string* err = nullptr) const;
  // Writes the document to `path` through a temporary file and a rename, so a
  // failure leaves no partial document under that name.
  bool SaveAs(const std::string& path, std::string* err = nullptr) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

// Hands a written document to the desktop, which opens it with the user's
// word processor. True when it was handed over. Tests install their own.
using DocumentOpener = std::function<bool(const std::string& path)>;
ME_API DocumentOpener& WordDocumentOpener();
// Installs `opener` (empty: the desktop's default); returns the one in use.
ME_API DocumentOpener SetWordDocumentOpener(DocumentOpener opener);

// Drops what an XML text cannot carry: control characters other than tab,
// line feed and carriage return, U+FFFE/U+FFFF and bytes that are not UTF-8.
ME_API std::string XmlSafeText(const std::string& text);
