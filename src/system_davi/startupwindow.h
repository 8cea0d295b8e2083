#pragma once
// The boot screen: drawn first thing at start-up, before the input/output
// processor is rebooted, so that the screen is not left empty during the
// seconds of module loading. It shows the built-in now-loading strip in the
// lower right of a 640 x 448 picture and releases everything it used.
struct TEXTUREIMAGEHEADER;

void DrawStartUpWindow();

// The built-in images (in the "PS2TEX" format, in the engine arena, their
// reference counts written at run time): the 256 x 16 4-bit strip and its
// 16-colour palette.
TEXTUREIMAGEHEADER* tex_nowloading();
TEXTUREIMAGEHEADER* pal_nowloading();
