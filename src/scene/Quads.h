// What the two-dimensional layers are made of: textured quads in the current matrices, and a
// clear of the view.
#pragma once

struct Texture;

// One textured quad; texture coordinates (0,0) at the lower left, (1,1) at the upper right.
void Quad(float x0, float y0, float x1, float y1);

// As Quad, for `image` (bound by the caller) blended by its alpha: only where some texel
// that is not clear can show.  Elsewhere the quad would blend with alpha 0 and leave the
// pixels as they are, yet a software rasteriser shades those parts as dearly as the
// lettering.  An image with no texel that shows draws nothing.
void BlendedQuad(const Texture& image, float x0, float y0, float x1, float y1);

// Clears the colour of the viewport's pixels (only those, as a quad over the viewport would
// cover them) to the colour given, leaving the clear colour as it was.
void ClearViewport(float r, float g, float b, float a);
