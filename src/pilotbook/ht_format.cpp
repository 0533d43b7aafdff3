// The display format word and the size-level stack. A FONT or heading
// start pushes its level; its end pops the topmost entry of its own kind
// (headings carry the mark 0x200, so an unclosed FONT inside a heading
// cannot take the heading's entry away) and the level on top afterwards is
// the level of the text that follows.
#include "pilotbook/ht_stream.h"

#include <string.h>

unsigned ht_getFontLevel(DISPLAY_FORMAT f) {
  const unsigned level = f & HT_LEVEL_MASK;
  if (level == 0) return 1;
  return level > 6 ? 6 : level;
}

BOOLEAN ht_isComment(DISPLAY_FORMAT f) { return (f & HT_COMMENT) != 0; }
BOOLEAN ht_isStrikeThrough(DISPLAY_FORMAT f) { return (f & HT_STRIKE) != 0; }
BOOLEAN ht_isPreFormattedText(DISPLAY_FORMAT f) { return (f & HT_PREFORMATTED) != 0; }
BOOLEAN ht_isDisplayableElement(DISPLAY_FORMAT f) { return f != 0 && (f & HT_NOT_DISPLAYABLE) == 0; }
BOOLEAN ht_isLineBreak(DISPLAY_FORMAT f) { return (f & HT_LINE_BREAK) != 0; }
BOOLEAN ht_isImageElement(DISPLAY_FORMAT f) { return (f & HT_IMAGE) != 0; }
BOOLEAN ht_isHyperLink(DISPLAY_FORMAT f) { return (f & HT_HYPERLINK) != 0; }
BOOLEAN ht_isUnderLine(DISPLAY_FORMAT f) { return (f & HT_UNDERLINE) != 0; }
BOOLEAN ht_isFontItalic(DISPLAY_FORMAT f) { return (f & HT_ITALIC) != 0; }
BOOLEAN ht_isFontBold(DISPLAY_FORMAT f) { return (f & HT_BOLD) != 0; }
DISPLAY_FORMAT ht_getFontAlignment(DISPLAY_FORMAT f) { return f & HT_ALIGN_MASK; }

BOOLEAN ht_bIsHeading(HT_ELEMENT element) { return element >= HT_EL_H1 && element <= HT_EL_H6; }

void ht_initFormatStack(FORMAT_STACK* pStack) {
  if (pStack == nullptr) return;
  memset(pStack, 0, sizeof *pStack);
  pStack->stack[0] = HT_BASE_LEVEL;
  pStack->top = 1;
}

BOOLEAN ht_formatStackPUSH(FORMAT_STACK* pStack, unsigned level, HT_ELEMENT element) {
  if (pStack == nullptr || pStack->top < 0 || pStack->top >= HT_FORMAT_STACK) return FALSE;
  pStack->stack[pStack->top++] = (level & 0xFFu) | (ht_bIsHeading(element) ? HT_HEADING_MARK : 0u);
  return TRUE;
}

BOOLEAN ht_formatStackPOP(FORMAT_STACK* pStack, unsigned* pLevel, HT_ELEMENT element) {
  if (pStack == nullptr || pStack->top <= 0 || pStack->top > HT_FORMAT_STACK) return FALSE;
  if (pLevel != nullptr) *pLevel = pStack->stack[pStack->top - 1] & 0xFFu;
  const unsigned wanted = ht_bIsHeading(element) ? HT_HEADING_MARK : 0u;
  for (int i = pStack->top - 1; i >= 0; i--) {
    if ((pStack->stack[i] & HT_HEADING_MARK) != wanted) continue;
    for (int k = i; k + 1 < pStack->top; k++) pStack->stack[k] = pStack->stack[k + 1];
    pStack->top--;
    break;
  }
  return TRUE;
}

void ht_formatStackPEEK(const FORMAT_STACK* pStack, unsigned* pLevel) {
  if (pLevel == nullptr) return;
  if (pStack == nullptr || pStack->top <= 0 || pStack->top > HT_FORMAT_STACK) {
    *pLevel = HT_BASE_LEVEL;
    return;
  }
  *pLevel = pStack->stack[pStack->top - 1] & 0xFFu;
}
