// The per-file work of the two batch conversions, shared by the windows and the command line so
// that both write the same bytes.
#pragma once

#include <functional>
#include <string>

#include "imaging/canvas.h"
#include "imaging/icon.h"
#include "platform/extract/extract.h"

namespace imaging {

// ICO to BMP: clears the conversion template's canvas with its brush (solid; never set, so white),
// reads from the .ico file at `path` its header, directory and chosen entry, and draws the icon at
// the top-left corner. `on_read` sees the icon once its header is read, before its entry is
// decoded and drawn. Fails as the icon reader does.
void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path,
                           const std::function<void(TIcon&)>& on_read = {});

// BMP to ICO: the first icon the extractor gives for `path`, adopted by `icon`; false, with `icon`
// unchanged, when the file yields none.
bool AdoptFirstIcon(const std::string& path, TIcon& icon);
// The same from a file already open (a batch's, opened ahead: extract::SourcesAhead).
bool AdoptFirstIcon(const extract::Source& source, TIcon& icon);

}  // namespace imaging
