/*
 * Tokenizes HTML and, in the scripts variant, hands style, script and server blocks to other
 * analyzers. Everything it must remember between calls is packed into one int. Bits 0-2 hold the
 * mode, bit 3 marks a fold-opening tag, and bits 4-6 hold the pending or active block kind. Bit 7
 * is BlockActive, bits 8-12 hold the embedded analyzer's state plus the "<!--" allowance, and bits
 * 13-15 hold the mode to return to after a server block. A script or style start tag records a
 * kind, its attributes may upgrade it, and '>' activates the block. RunBlock then runs the
 * embedded analyzer up to the closing marker and restores the mode.
 */
#include "ui/syntax/htmlanalyzer.h"


#include <cstring>

namespace {

// state layout
enum Mode { mText = 0, mTag, mComment, mAttrDQ, mAttrSQ, mDirective, mRawText };
constexpr int ModeMask = 7;
constexpr int TagOpensFold = 1 << 3;
constexpr int KindShift = 4;
constexpr int KindMask = 7 << KindShift;
constexpr int BlockActive = 1 << 7;
constexpr int SubShift = 8;
constexpr int SubMask = 0x1F << SubShift;
// This is bit 4 of the 5-bit sub field, so an embedded analyzer's own state must fit in bits 0-3.
// RunBlock keeps only the low four bits of what the embedded analyzer returns.
constexpr int SubCommentAllowed = 0x10;   // inside the sub state: "<!--" may still open the block
constexpr int ReturnShift = 13;
constexpr int ReturnMask = 7 << ReturnShift;

int ModeOf(int s) { return s & ModeMask; }
int KindOf(int s) { return (s & KindMask) >> KindShift; }
int SubOf(int s) { return (s & SubMask) >> SubShift; }
int WithMode(int s, int m) { return (s & ~ModeMask) | m; }
int WithKind(int s, int k) { return (s & ~KindMask) | (k << KindShift); }
// Masking sub to five bits keeps an oversized value from spilling into the return-mode field.
int WithSub(int s, int sub) { return (s & ~SubMask) | ((sub & 0x1F) << SubShift); }
int WithReturn(int s, int m) { return (s & ~ReturnMask) | (m << ReturnShift); }
int ReturnOf(int s) { return (s & ReturnMask) >> ReturnShift; }

// Exact match ignoring case: the lengths must be equal, so "scripts" does not match "script".
// `lower` must already be lowercase because SynMatchesAt folds only the text.
bool NameIs(const char *text, int start, int end, const char *lower) {
  return int(std::strlen(lower)) == end - start && SynMatchesAt(text, start, end, lower);
}

// The ranks let a mention only upgrade the kind. Once "vbscript" has made it bkVBScript (rank 4),
// a later "javascript" (rank 3) in the same tag leaves it unchanged. Style, ASP, PHP 2 and bkNone
// rank 0.
int KindRank(int kind) {
  switch (kind) {
  case THtmlAnalyzer::bkVBScript: return 4;
  case THtmlAnalyzer::bkJavaScript: return 3;
  case THtmlAnalyzer::bkPhp: return 2;
  case THtmlAnalyzer::bkDefaultScript: return 1;
  default: return 0;
  }
}

// A script start tag's language is decided by what it mentions anywhere inside it.
int UpdatePendingKind(int state, const char *text, int start, int end) {
  // Only a pending script kind is refined. An active block, a style tag or no recorded kind
  // returns the state unchanged. Example: <script language="JavaScript"> starts as bkDefaultScript
  // (rank 1); the value contains "javascript", so the kind becomes bkJavaScript. The whole token
  // is searched, so any occurrence counts, including inside a longer word.
  const int kind = KindOf(state);
  if ((state & BlockActive) || KindRank(kind) == 0)
    return state;
  int best = kind;
  if (SynFind(text, start, end, "vbscript") >= 0 && KindRank(THtmlAnalyzer::bkVBScript) > KindRank(best))
    best = THtmlAnalyzer::bkVBScript;
  if (SynFind(text, start, end, "javascript") >= 0 && KindRank(THtmlAnalyzer::bkJavaScript) > KindRank(best))
    best = THtmlAnalyzer::bkJavaScript;
  if (SynFind(text, start, end, "php") >= 0 && KindRank(THtmlAnalyzer::bkPhp) > KindRank(best))
    best = THtmlAnalyzer::bkPhp;
  return WithKind(state, best);
}

// The sub state starts as the embedded analyzer's initial state: 4 for the C-like analyzers, 0
// when there is none, as for ASP. Blocks opened by <% or <? never get the "<!--" allowance;
// tag-opened blocks do.
int InitialSub(int kind) {
  const TSyntAnalyzer *a = THtmlAnalyzer::BlockAnalyzer(kind);
  int sub = a ? a->InitialState() : 0;
  if (kind != THtmlAnalyzer::bkAsp && kind != THtmlAnalyzer::bkPhp2)
    sub |= SubCommentAllowed;
  return sub;
}

} // namespace

// RuleName indexes this table by Rule value, so its entries follow the Rule enum order.
// FWithScripts picks the analyzer id and decides whether embedded blocks are run or skipped as raw
// text.
THtmlAnalyzer::THtmlAnalyzer(bool withScripts)
    : TSyntAnalyzer(withScripts ? saHtmlScripts : saHtml,
                    {
                        {"Text", ttIdentifier, ssHtmlText},
                        {"Comment", ttComment, ssComment},
                        {"Comment marker", ttComment, ssComment},
                        {"Directive", ttDirective, ssDirective},
                        {"Tag delimiter", ttSymbol, ssTag},
                        {"Tag", ttTagName, ssTag},
                        {"Tag attribute", ttAttributeName, ssAttribute},
                        {"Attribute value", ttString, ssAttributeValue},
                        {"Symbol", ttSymbol, ssTag},
                        {"Entity", ttEntity, ssEntity},
                        {"Server block delimiter", ttDirective, ssServerBlock},
                        {"Server script", ttUnknown, ssServerBlock},
                        {"Script text", ttUnknown, ssDefault},
                        {"Unknown", ttUnknown, ssDefault},
                    }),
      FWithScripts(withScripts) {}

QString THtmlAnalyzer::LexerName() const {
  return FWithScripts ? QStringLiteral("HTML with scripts") : QStringLiteral("HTML documents");
}

QString THtmlAnalyzer::BlockName(int kind) {
  switch (kind) {
  case bkStyle: return QStringLiteral("Style sheet");
  case bkVBScript: return QStringLiteral("VB script");
  case bkJavaScript: return QStringLiteral("Java script");
  case bkDefaultScript: return QStringLiteral("Default_Script");
  case bkAsp: return QStringLiteral("ASP");
  case bkPhp: return QStringLiteral("PHP");
  case bkPhp2: return QStringLiteral("PHP 2");
  default: return QString();
  }
}

// JavaScript and default scripts share the JavaScript analyzer, and both PHP kinds share the PHP
// one. ASP and bkNone get null, so RunBlock shows ASP as per-line server-script tokens.
const TSyntAnalyzer *THtmlAnalyzer::BlockAnalyzer(int kind) {
  switch (kind) {
  case bkStyle: return TSyntAnalyzer::ById(saCss);
  case bkVBScript: return TSyntAnalyzer::ById(saVBScript);
  case bkJavaScript:
  case bkDefaultScript: return TSyntAnalyzer::ById(saJavaScript);
  case bkPhp:
  case bkPhp2: return TSyntAnalyzer::ById(saPhp);
  default: return nullptr;
  }
}

// Linear scan with a case-insensitive exact compare, so "H1" matches "h1" but "h7" matches
// nothing.
bool THtmlAnalyzer::IsFoldTag(const char *text, int start, int end) {
  static const char *const tags[] = {
      "html", "head", "body", "div", "table", "thead", "tbody", "tfoot", "tr", "ul", "ol", "dl",
      "form", "script", "style", "select", "section", "article", "nav", "header", "footer", "main",
      "aside", "pre", "textarea", "frameset", "noscript", "object", "blockquote", "fieldset",
      "iframe", "center", "span", "a", "p", "td", "th", "li", "h1", "h2", "h3", "h4", "h5", "h6",
      "title", "b", "i", "u", "em", "strong", "button", "label", "option"};
  for (const char *t : tags)
    if (NameIs(text, start, end, t))
      return true;
  return false;
}

// Runs the analyzer of the active embedded block from i up to its end marker (or `end`).
int THtmlAnalyzer::RunBlock(const char *text, int &i, int end, int state, TSynTokenSink &out) const {
  const int kind = KindOf(state);
  int sub = SubOf(state);
  // Blanks before a tag-opened block's first content are skipped. At the first non-blank the
  // allowance is cleared, and a "<!--" there is emitted as a comment marker. If the range holds
  // only blanks, the allowance survives into the next call.
  if (sub & SubCommentAllowed) {
    while (i < end && SynIsBlank(static_cast<unsigned char>(text[i])))
      ++i;
    if (i < end) {
      sub &= ~SubCommentAllowed;
      if (SynMatchesAt(text, i, end, "<!--")) {
        Emit(out, i, i + 4, rCommentMarker);
        i += 4;
      }
    }
  }
  // The marker search ignores case and starts at i. When the marker is missing, the block runs to
  // `end` and stays active, so the next call resumes inside it with the saved sub state.
  const char *marker = kind == bkStyle ? "</style" : (kind == bkAsp ? "%>" : (kind == bkPhp2 ? "?>" : "</script"));
  const int stop = SynFind(text, i, end, marker);
  const int blockEnd = stop < 0 ? end : stop;
  const TSyntAnalyzer *a = BlockAnalyzer(kind);
  if (a) {
    // Spans tell AnalyzerAt which analyzer covers which bytes. A piece that starts exactly where
    // the previous span of the same analyzer ended extends that span, so a block fed line by line
    // yields one span.
    if (out.WantSpans && blockEnd > i) {
      if (!out.Spans.empty() && out.Spans.back().EndPos == i && out.Spans.back().Analyzer == a->Id())
        out.Spans.back().EndPos = blockEnd;
      else
        out.Spans.push_back(TSynSpan{i, blockEnd, a->Id()});
    }
    // Only the low four bits of the embedded analyzer's result are kept, and the existing
    // SubCommentAllowed bit is preserved beside them.
    sub = (sub & SubCommentAllowed) | (a->Tokenize(text, i, blockEnd, sub & ~SubCommentAllowed, out) & 0xF);
  } else {
    // no analyzer: server script shows as one token per line
    int k = i;
    // Each non-empty line of the block becomes one rServerScript token; `k = e + 1` steps over the
    // newline.
    while (k < blockEnd) {
      int e = k;
      while (e < blockEnd && text[e] != '\n')
        ++e;
      if (e > k)
        Emit(out, k, e, rServerScript);
      k = e + 1;
    }
  }
  i = blockEnd;
  if (stop < 0)
    return WithSub(state, sub);
  // Once the marker is found, kind, BlockActive and sub are cleared. For "</style" or "</script",
  // i stops at the marker and mText lets the normal tag code read the closing tag. For "%>" or
  // "?>", the delimiter is emitted here and the mode returns to where the block was opened (text,
  // tag or attribute value), clearing the return field.
  state = WithSub(state & ~(BlockActive | KindMask), 0);
  if (kind == bkAsp || kind == bkPhp2) {
    Emit(out, stop, stop + 2, rServerDelimiter);
    i = stop + 2;
    return WithReturn(WithMode(state, ReturnOf(state)), 0);
  }
  return WithMode(state, mText);
}

int THtmlAnalyzer::Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const {
  int i = pos;
  auto u = [&](int k) { return static_cast<unsigned char>(text[k]); };
  // Opens an ASP or PHP block at i when the page has scripts; returns true when it did.
  auto serverBlock = [&](int returnMode) -> bool {
    // Only "<%" or "<?" opens a block, optionally followed by "php". The delimiter is emitted,
    // kind, sub and return mode are set, and BlockActive makes the next loop pass call RunBlock.
    if (!FWithScripts || text[i] != '<' || i + 1 >= end || (text[i + 1] != '%' && text[i + 1] != '?'))
      return false;
    const int start = i;
    const bool asp = text[i + 1] == '%';
    i += 2;
    if (!asp && SynMatchesAt(text, i, end, "php"))
      i += 3;
    Emit(out, start, i, rServerDelimiter);
    const int kind = asp ? bkAsp : bkPhp2;
    // returnMode is a 3-bit Mode. For example, "<?php" inside a double-quoted value returns to
    // mAttrDQ after "?>".
    state = WithReturn(WithSub(WithKind(state, kind) | BlockActive, InitialSub(kind)), returnMode);
    return true;
  };

  while (i < end) {
    if (state & BlockActive) {
      // The plain HTML analyzer runs no blocks, so a BlockActive bit is dropped and scanning
      // continues in the current mode.
      if (!FWithScripts) {
        state &= ~BlockActive;
        continue;
      }
      state = RunBlock(text, i, end, state, out);
      continue;
    }
    const int mode = ModeOf(state);
    const unsigned char c = u(i);
    const int start = i;
    switch (mode) {
    case mComment: {
      // This continues a comment opened in an earlier call: text up to and including "-->", or the
      // whole range while it stays open.
      const int stop = SynFind(text, i, end, "-->");
      i = stop < 0 ? end : stop + 3;
      Emit(out, start, i, rComment);
      if (stop >= 0)
        state = WithMode(state, mText);
      break;
    }
    case mDirective: {
      while (i < end && text[i] != '>')
        ++i;
      if (i < end) {
        ++i;
        state = WithMode(state, mText);
      }
      Emit(out, start, i, rDirective);
      break;
    }
    case mRawText: {
      // Reached only in plain HTML. Script or style content is split into one token per line up to
      // the closing tag, and the kind is cleared once the tag is found.
      const char *marker = KindOf(state) == bkStyle ? "</style" : "</script";
      const int stop = SynFind(text, i, end, marker);
      const int stopAt = stop < 0 ? end : stop;
      // one token per line keeps the token list readable
      while (i < stopAt) {
        const int s = i;
        while (i < stopAt && text[i] != '\n')
          ++i;
        if (i > s)
          Emit(out, s, i, rScriptText);
        if (i < stopAt)
          ++i;
      }
      if (stop >= 0)
        state = WithKind(WithMode(state, mText), bkNone);
      break;
    }
    case mAttrDQ:
    case mAttrSQ: {
      const char quote = mode == mAttrDQ ? '"' : '\'';
      // The value ends at the matching quote. With scripts it also stops before "<%" or "<?",
      // which opens a server block that returns to this attribute mode.
      while (i < end && text[i] != quote && !(FWithScripts && text[i] == '<' && i + 1 < end && (text[i + 1] == '%' || text[i + 1] == '?')))
        ++i;
      const bool closed = i < end && text[i] == quote;
      if (closed)
        ++i;
      if (i > start) {
        Emit(out, start, i, rAttrValue);
        // Text in an attribute value may refine the pending script kind, e.g. language="vbscript".
        state = UpdatePendingKind(state, text, start, i);
      }
      if (closed)
        state = WithMode(state, mTag);
      else if (i < end)
        serverBlock(mode);
      break;
    }
    case mTag: {
      if (SynIsBlank(c)) {
        ++i;
        break;
      }
      if (serverBlock(mTag))
        break;
      if (c == '>') {
        ++i;
        Emit(out, start, i, rTagDelimiter);
        // '>' ends the start tag, and the fold flag is cleared because the fold delta already sits
        // on the tag name token. A recorded kind then activates the block with its initial sub
        // state, or switches plain HTML to raw text.
        state = WithMode(state, mText) & ~TagOpensFold;
        const int kind = KindOf(state);
        if (kind != bkNone) {
          if (FWithScripts)
            state = WithSub(state | BlockActive, InitialSub(kind));
          else
            state = WithMode(state, mRawText);
        }
      } else if (c == '/' && i + 1 < end && text[i + 1] == '>') {
        i += 2;
        // For a self-closing fold tag such as "<div/>", the -1 cancels the +1 given to its name.
        // Clearing the kind means "<script/>" opens no block.
        Emit(out, start, i, rTagDelimiter, (state & TagOpensFold) ? -1 : 0);
        state = WithKind(WithMode(state, mText) & ~TagOpensFold, bkNone);
      } else if (c == '"' || c == '\'') {
        ++i;
        state = WithMode(state, c == '"' ? mAttrDQ : mAttrSQ);
        // the value continues in the attribute mode; re-enter the loop there
        i = start + 1;
        {
          // The quoted value is read here, starting just after the quote, with the same scan as
          // the attribute modes. If it stays unclosed, the mode remains mAttrDQ or mAttrSQ, so the
          // next call continues the value.
          const char quote = char(c);
          while (i < end && text[i] != quote && !(FWithScripts && text[i] == '<' && i + 1 < end && (text[i + 1] == '%' || text[i + 1] == '?')))
            ++i;
          const bool closed = i < end && text[i] == quote;
          if (closed)
            ++i;
          Emit(out, start, i, rAttrValue);
          state = UpdatePendingKind(state, text, start, i);
          if (closed)
            state = WithMode(state, mTag);
          else if (i < end)
            serverBlock(ModeOf(state));
        }
      } else if (c == '=') {
        ++i;
        Emit(out, start, i, rSymbol);
      } else {
        // A word right after an '=' emitted by this analyzer is an unquoted value, e.g. the 100 in
        // width=100; otherwise it is an attribute name. Names stop at quotes and values do not.
        const bool afterEquals = !out.Tokens.empty() && out.Tokens.back().Analyzer == Id() && out.Tokens.back().Rule == rSymbol &&
                                 out.Tokens.back().EndPos <= start;
        while (i < end && !SynIsBlank(u(i)) && text[i] != '>' && text[i] != '=' && !(text[i] == '/' && i + 1 < end && text[i + 1] == '>') &&
               !(afterEquals == false && (text[i] == '"' || text[i] == '\'')))
          ++i;
        // Always consumes at least one character so the loop progresses, e.g. on a '/' not
        // followed by '>'.
        if (i == start)
          ++i;
        Emit(out, start, i, afterEquals ? rAttrValue : rAttrName);
        state = UpdatePendingKind(state, text, start, i);
      }
      break;
    }
    default: { // mText
      if (SynIsBlank(c)) {
        ++i;
        break;
      }
      if (c == '<') {
        // When no "-->" lies in range, the comment token runs to `end` and mode mComment carries
        // it into the next call.
        if (SynMatchesAt(text, i, end, "<!--")) {
          const int stop = SynFind(text, i + 4, end, "-->");
          i = stop < 0 ? end : stop + 3;
          Emit(out, start, i, rComment);
          if (stop < 0)
            state = WithMode(state, mComment);
          break;
        }
        // Any other "<!" construct, such as a doctype, is a directive up to '>'. If it is
        // unclosed, mode mDirective continues it.
        if (i + 1 < end && text[i + 1] == '!') {
          while (i < end && text[i] != '>')
            ++i;
          if (i < end)
            ++i;
          else
            state = WithMode(state, mDirective);
          Emit(out, start, i, rDirective);
          break;
        }
        if (serverBlock(mText))
          break;
        // A tag needs an identifier start after "<" or "</", and its name may include '-' and ':'.
        // Fold tags get +1 on an opening name and -1 on a closing one. A '<' that starts no tag is
        // one character of text.
        const bool closing = i + 1 < end && text[i + 1] == '/';
        const int nameStart = i + (closing ? 2 : 1);
        if (nameStart < end && SynIsIdentStart(u(nameStart))) {
          Emit(out, start, nameStart, rTagDelimiter);
          int k = nameStart;
          while (k < end && (SynIsIdentChar(u(k)) || text[k] == '-' || text[k] == ':'))
            ++k;
          const bool fold = IsFoldTag(text, nameStart, k);
          Emit(out, nameStart, k, rTagName, fold ? (closing ? -1 : 1) : 0);
          i = k;
          state = WithMode(state, mTag);
          if (!closing) {
            if (fold)
              state |= TagOpensFold;
            // Only start tags record a kind. "script" begins as bkDefaultScript, which its
            // attributes may refine.
            if (NameIs(text, nameStart, k, "script"))
              state = WithKind(state, bkDefaultScript);
            else if (NameIs(text, nameStart, k, "style"))
              state = WithKind(state, bkStyle);
          }
          break;
        }
        ++i;
        Emit(out, start, i, rText);
        break;
      }
      // An entity needs '&', an optional '#', identifier characters and a terminating ';', e.g.
      // "&amp;" or "&#38;". Without the ';' the '&' falls through to plain text.
      if (c == '&') {
        int k = i + 1;
        if (k < end && text[k] == '#')
          ++k;
        while (k < end && SynIsIdentChar(u(k)))
          ++k;
        if (k < end && text[k] == ';' && k > i + 1) {
          i = k + 1;
          Emit(out, start, i, rEntity);
          break;
        }
      }
      // A text token runs from here up to the next blank, '<' or '&', which are each handled on
      // their own.
      ++i;
      while (i < end && !SynIsBlank(u(i)) && text[i] != '<' && text[i] != '&')
        ++i;
      Emit(out, start, i, rText);
      break;
    }
    }
  }
  return state & SynStateMask;
}
