// The editor's pictures: SVG text compiled into the program from res/*.svg,
// by file name without its extension ("tool_01_select_vertices", "zolmark").
#pragma once

struct ZolmarkPicture {
    const char* name;
    const char* svg;
};

extern const ZolmarkPicture kZolmarkPictures[];
extern const unsigned kZolmarkPictureCount;
