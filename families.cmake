# The scene-object families, in building order: scene_family(<folder> <library target> <entry>), where the
# entry is the family's `const SceneFamily` declared in its front-door header. Adding a family is one
# folder and one line here.
scene_family(player/document player_document kSlideRendererFamily)
scene_family(sound/objects sound_objects kSoundObjectsFamily)
scene_family(particles/core particles_core kParticleCoreFamily)
scene_family(particles/graph particles_graph kParticleGraphFamily)
scene_family(particles/classic particles_classic kClassicParticleFamily)
scene_family(sprites/generators sprites_generators kSpriteGeneratorFamily)
scene_family(sprites/arrays sprites_arrays kSpriteArrayFamily)
scene_family(effects effects kImageEffectFamily)
scene_family(slide_renderers slide_renderers kSlideBackgroundFamily)
scene_family(text/objects text_objects kTextObjectFamily)
