#include "host/SsMainScene.h"

#include "scene/SSMain.h"

SsMainScene::SsMainScene() : main_(std::make_unique<SSMAIN>()) {}
SsMainScene::~SsMainScene() = default;

bool SsMainScene::Setup(bool preview, int width, int height, SETTINGS* settings,
                        const char* dataPath) {
    return main_->Setup(preview, width, height, settings, dataPath);
}
void SsMainScene::SetSize(int width, int height) {
    main_->SetSize(width, height);
}
void SsMainScene::Update(double dt) {
    main_->Update(dt);
}
void SsMainScene::Step() {
    main_->Step();
    if (hook_)
        hook_(*main_, false);
}
void SsMainScene::Draw() {
    main_->Draw();
    if (hook_)
        hook_(*main_, true);
}
void SsMainScene::Cleanup() {
    main_->Cleanup();
}
