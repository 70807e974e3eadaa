#!/usr/bin/env python3
"""Writes published_v4.ms3d, a small MilkShape 3D file laid out field by field from the
format's public description (ms3dspec.h of the MilkShape 3D SDK, version 1.8.x), independent
of the project's own writer.  It carries the optional trailing blocks of later revisions
(comments, vertex weights, joint colours, model extras), which a reader of the core layout
must ignore.  Run it again only to change the fixture; the .ms3d file is committed.
"""
import struct

out = bytearray()
def put(fmt, *values):
    out.extend(struct.pack('<' + fmt, *values))

def name(text, size):
    raw = text.encode('ascii')
    return raw + b'\0' * (size - len(raw))

# ms3d_header_t: char id[10] = "MS3D000000"; int version = 4
out.extend(b'MS3D000000'); put('i', 4)

# word nNumVertices; ms3d_vertex_t { byte flags; float vertex[3]; char boneId; byte referenceCount; }
vertices = [(0, (1.5, -2.25, 3.0), 0, 1),
            (0, (4.0, 0.0, 0.0), 1, 1),
            (0, (0.0, 4.0, 0.0), -1, 1)]
put('H', len(vertices))
for flags, (x, y, z), bone, refs in vertices:
    put('B3fbB', flags, x, y, z, bone, refs)

# word nNumTriangles; ms3d_triangle_t { word flags; word vertexIndices[3];
#   float vertexNormals[3][3]; float s[3]; float t[3]; byte smoothingGroup; byte groupIndex; }
put('H', 1)
put('H', 0)
put('3H', 0, 1, 2)
put('9f', 0, 0, 1, 0, 0, 1, 0, 0, 1)
put('3f', 0.0, 1.0, 0.0)
put('3f', 0.25, 0.25, 1.0)
put('BB', 1, 0)

# word nNumGroups; { byte flags; char name[32]; word numtriangles; word triangleIndices[];
#   char materialIndex; }
put('H', 1)
put('B', 0); out.extend(name('Box01', 32)); put('H', 1); put('H', 0); put('b', 0)

# word nNumMaterials; ms3d_material_t { char name[32]; float ambient[4], diffuse[4],
#   specular[4], emissive[4]; float shininess; float transparency; char mode;
#   char texture[128]; char alphamap[128]; }
put('H', 1)
out.extend(name('skin', 32))
put('4f', 0.2, 0.2, 0.2, 1.0); put('4f', 0.8, 0.8, 0.8, 1.0)
put('4f', 0.0, 0.0, 0.0, 1.0); put('4f', 0.0, 0.0, 0.0, 1.0)
put('ff', 0.0, 1.0); put('b', 0)
out.extend(name('skin.bmp', 128)); out.extend(name('', 128))

# float fAnimationFPS; float fCurrentTime; int iTotalFrames
put('ffi', 24.0, 0.0, 30)

# word nNumJoints; ms3d_joint_t { byte flags; char name[32]; char parentName[32];
#   float rotation[3]; float position[3]; word numKeyFramesRot; word numKeyFramesTrans;
#   ms3d_keyframe_rot_t[] { float time; float rotation[3]; }
#   ms3d_keyframe_pos_t[] { float time; float position[3]; } }
put('H', 2)
put('B', 8); out.extend(name('root', 32)); out.extend(name('', 32))
put('3f', 0.0, 0.0, 0.0); put('3f', 0.0, 0.0, 0.0); put('HH', 2, 1)
put('f3f', 0.0, 0.0, 0.0, 0.0); put('f3f', 1.0, 0.0, 0.0, 1.5707963)
put('f3f', 0.5, 1.0, 2.0, 3.0)
put('B', 8); out.extend(name('tip', 32)); out.extend(name('root', 32))
put('3f', 0.0, 0.0, 0.0); put('3f', 4.0, 0.0, 0.0); put('HH', 0, 0)

# Optional blocks of later revisions.
put('i', 1)                                   # subVersion of the comments
put('i', 1); put('ii', 0, 5); out.extend(b'lid!!')  # group comments
put('i', 0)                                   # material comments
put('i', 0)                                   # joint comments
put('i', 1); put('i', 7); out.extend(b'fixture')     # model comment
put('i', 2)                                   # subVersion of the vertex extras
for _ in vertices:
    put('3b3BI', -1, -1, -1, 100, 0, 0, 0)    # boneIds[3], weights[3], extra
put('i', 1)                                   # subVersion of the joint extras
for _ in range(2):
    put('3f', 1.0, 1.0, 0.0)                  # colour
put('i', 1); put('fif', 1.0, 0, 0.5)          # model extras: jointSize, transparencyMode, alphaRef

with open('published_v4.ms3d', 'wb') as f:
    f.write(out)
