// The full M+ fonts, beside the page but not in its preloaded data: fetched the first time a text
// needs a character the page's cut-down fonts lack (a kanji of a nickname), then drawn with.
#pragma once

namespace web {

// Asks the fonts to fetch the full M+ files when they first meet a kanji they lack.
void FetchFullFontsWhenNeeded();

}  // namespace web
