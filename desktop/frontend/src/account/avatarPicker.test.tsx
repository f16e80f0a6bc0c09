import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { en } from "../i18n/tables";
import { deferred, type Deferred } from "../test/deferred";
import { AccountCore, type AccountChat, type AccountDeps } from "./accountCore";
import { AVATAR_UPLOAD_TIME_LIMIT_MS } from "./assistantProfile";
import {
  holeLayout,
  PHOTO_LOAD_WAIT_MS,
  pillWidth,
  ProfilePhotoControl,
  zoomAfterWheel,
  type ImageSize,
  type PhotoMedia,
  type PhotoUpload,
} from "./avatarPicker";
import type { CropRequest } from "./imageCrop";
import { PROFILE_CACHE_KEY, readCachedProfile, type AccountProfile } from "./profile";

function setWindow(width: number, height: number) {
  Object.assign(window, { innerWidth: width, innerHeight: height });
  fireEvent(window, new Event("resize"));
}

interface Rig {
  media: PhotoMedia & { crops: CropRequest[]; loads: string[] };
  notify: Mock<(text: string, tone?: "success" | "error") => void>;
  onUploaded: Mock<(url: string) => void>;
  events: string[];
  upload: Mock<PhotoUpload>;
  revoked: string[];
}

let objectUrls = 0;
let revoked: string[] = [];
beforeEach(() => {
  objectUrls = 0;
  revoked = [];
  vi.stubGlobal(
    "URL",
    Object.assign(Object.create(URL), URL, {
      createObjectURL: () => `blob:photo-${++objectUrls}`,
      revokeObjectURL: (u: string) => void revoked.push(u),
    }),
  );
  setWindow(1225, 875);
});
afterEach(() => vi.unstubAllGlobals());

interface RigOptions {
  size?: ImageSize | (() => Promise<ImageSize>);
  token?: string | null;
  uploaded?: () => Promise<string>;
  loaded?: () => Promise<void>;
}

function renderControl({
  size = { width: 1000, height: 2000 },
  token = "tok",
  uploaded = async () => "https://cdn.test/new.jpg",
  loaded = async () => {},
}: RigOptions = {}) {
  const events: string[] = [];
  const rig: Rig = {
    events,
    revoked,
    notify: vi.fn((text: string) => void events.push(`notify ${text}`)),
    onUploaded: vi.fn((url: string) => void events.push(`uploaded ${url}`)),
    upload: vi.fn(async (_token: string | null, _blob: Blob) => {
      events.push("upload");
      return uploaded();
    }),
    media: {
      crops: [],
      loads: [],
      readSize: () => (typeof size === "function" ? size() : Promise.resolve(size)),
      crop: async (r) => {
        rig.media.crops.push(r);
        return new Blob(["jpeg"], { type: "image/jpeg" });
      },
      waitForLoad: async (url) => {
        await loaded();
        events.push(`loaded ${url}`);
        rig.media.loads.push(url);
      },
    },
  };
  render(
    <ProfilePhotoControl
      photoURL={null}
      initials="AR"
      accessToken={token}
      notify={rig.notify}
      onUploaded={rig.onUploaded}
      onBusy={(busy) => events.push(`busy ${busy}`)}
      upload={rig.upload}
      media={rig.media}
    />,
  );
  return rig;
}

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

async function choose(file = new File(["x"], "me.png", { type: "image/png" })) {
  fireEvent.change(screen.getByTestId("avatar-file-input"), { target: { files: [file] } });
  await settle();
}

const px = (el: HTMLElement, prop: "left" | "top" | "width" | "height") => parseFloat(el.style[prop]);
const imageBox = () => {
  const img = screen.getByTestId("crop-image");
  return { left: px(img, "left"), top: px(img, "top"), width: px(img, "width"), height: px(img, "height") };
};

describe("the crop square's layout", () => {
  const cases: [number, number, { side: number; left: number; top: number }][] = [
    [1225, 875, { side: 777, left: 224, top: 12 }],
    [500, 875, { side: 460, left: 20, top: 12 + (777 - 460) / 2 }],
    // A tiny window keeps the least room (160) and the least side (80).
    [100, 100, { side: 80, left: 10, top: 12 + 40 }],
  ];
  it.each(cases)("in a %i × %i window", (w, h, layout) => {
    expect(holeLayout(w, h)).toEqual(layout);
  });

  it("has a control pill between 200 and 320 px and wheel zoom steps of 1.08 never below 1", () => {
    expect([pillWidth(1225), pillWidth(350), pillWidth(250)]).toEqual([320, 254, 200]);
    expect(zoomAfterWheel(1, -100)).toBeCloseTo(1.08);
    expect(zoomAfterWheel(1.08 * 1.08, 100)).toBeCloseTo(1.08);
    expect(zoomAfterWheel(1.04, 100)).toBe(1);
  });
});

describe("useAvatarPicker through the profile photo control", () => {
  it("lays the square out in the window and follows resizes", async () => {
    renderControl({ size: { width: 800, height: 800 } });
    await choose();
    const hole = screen.getByTestId("crop-hole");
    expect([px(hole, "width"), px(hole, "left"), px(hole, "top")]).toEqual([777, 224, 12]);
    act(() => setWindow(500, 875));
    expect([px(hole, "width"), px(hole, "left")]).toEqual([460, 20]);
    expect(imageBox().width).toBeCloseTo(460);
  });

  it("covers a 400 square with a 1000 × 2000 image at scale 0.4 and pans it at most 200 px up or down", async () => {
    act(() => setWindow(440, 498));
    const rig = renderControl();
    await choose();
    expect(holeLayout(440, 498)).toEqual({ side: 400, left: 20, top: 12 });
    expect(imageBox()).toEqual({ left: 20, top: 12 - 200, width: 400, height: 800 });
    const cropper = screen.getByRole("dialog");
    fireEvent.mouseDown(cropper, { button: 0, clientX: 200, clientY: 200 });
    fireEvent.mouseMove(window, { clientX: 260, clientY: 1200 });
    expect(imageBox()).toMatchObject({ left: 20, top: 12 });
    fireEvent.mouseMove(window, { clientX: 200, clientY: -900 });
    expect(imageBox()).toMatchObject({ left: 20, top: 12 - 400 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 200, clientY: 900 });
    expect(imageBox().top).toBe(12 - 400);

    // Zooming in widens the pan; zooming out again clamps it back into the square.
    fireEvent.wheel(cropper, { deltaY: -100 });
    expect(imageBox().width).toBeCloseTo(432);
    fireEvent.wheel(cropper, { deltaY: 100 });
    fireEvent.wheel(cropper, { deltaY: 100 });
    expect(imageBox()).toMatchObject({ width: 400, top: 12 - 400 });

    fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
    await settle();
    expect(rig.media.crops[0]).toMatchObject({
      frameWidth: 400,
      frameHeight: 400,
      translateX: 0,
      translateY: -200,
      userScale: 1,
      outputWidth: 512,
      outputHeight: 512,
      quality: 0.8,
    });
  });

  it("uploads the crop, waits for the new address to load, then reports it, with busy around the upload", async () => {
    const rig = renderControl({ size: { width: 600, height: 400 } });
    await choose();
    fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
    await settle();
    expect(rig.events).toEqual([
      "busy true",
      "upload",
      "loaded https://cdn.test/new.jpg",
      "uploaded https://cdn.test/new.jpg",
      `notify ${en.accountToastPhotoUpdated}`,
      "busy false",
    ]);
    expect(rig.upload.mock.calls[0][0]).toBe("tok");
    expect(rig.revoked).toEqual(["blob:photo-1"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  const wheels: [string, { deltaY: number; deltaMode?: number }[][], number][] = [
    ["a touchpad's small moves add up to one notch", [[{ deltaY: -10 }], [{ deltaY: -10 }], [{ deltaY: -10 }], [{ deltaY: -10 }]], 432],
    ["moves short of a notch do nothing", [[{ deltaY: -10 }], [{ deltaY: -10 }], [{ deltaY: -10 }]], 400],
    ["a line counts in pixels", [[{ deltaY: -1, deltaMode: 1 }]], 432],
    ["a page counts as the window's height", [[{ deltaY: -0.1, deltaMode: 2 }]], 432],
    ["one large event is one notch", [[{ deltaY: -900 }]], 432],
    ["two notches before a render are both taken", [[{ deltaY: -100 }, { deltaY: -100 }]], 400 * 1.08 * 1.08],
  ];
  it.each(wheels)("zooms by wheel notches: %s", async (_name, batches, width) => {
    act(() => setWindow(440, 498));
    renderControl();
    await choose();
    const cropper = screen.getByRole("dialog");
    for (const batch of batches) {
      act(() => {
        for (const wheel of batch) cropper.dispatchEvent(new WheelEvent("wheel", { ...wheel, bubbles: true }));
      });
    }
    expect(imageBox().width).toBeCloseTo(width);
  });

  it("shows the cropper over the whole window, outside the screen's own boxes", async () => {
    const transformed = document.createElement("div");
    transformed.style.transform = "scale(0.9)";
    document.body.append(transformed);
    render(
      <ProfilePhotoControl
        photoURL={null}
        initials="AR"
        accessToken="tok"
        notify={() => {}}
        onUploaded={() => {}}
        media={{ readSize: async () => ({ width: 10, height: 10 }), crop: async () => new Blob(), waitForLoad: async () => {} }}
      />,
      { container: transformed },
    );
    await choose();
    expect(screen.getByRole("dialog").parentElement).toBe(document.body);
    transformed.remove();
  });

  describe("with an answer that never comes", () => {
    afterEach(() => vi.useRealTimers());
    const never = () => new Promise<never>(() => {});

    it("gives up the upload after its time limit: the photo failed and the cropper closes", async () => {
      const rig = renderControl({ uploaded: never });
      await choose();
      vi.useFakeTimers();
      fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
      await act(() => vi.advanceTimersByTimeAsync(AVATAR_UPLOAD_TIME_LIMIT_MS - 1));
      expect(screen.getByRole("dialog")).toBeInTheDocument();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(rig.events).toEqual(["busy true", "upload", `notify ${en.accountToastPhotoFailed}`, "busy false"]);
      expect(rig.revoked).toEqual(["blob:photo-1"]);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(screen.getByRole("button", { name: en.accountPhotoChange })).toHaveAttribute("aria-busy", "false");
    });

    it("gives up a chosen picture whose size never comes, and a new pick opens the chooser again", async () => {
      const rig = renderControl({ size: never });
      const click = vi.spyOn(screen.getByTestId("avatar-file-input") as HTMLInputElement, "click");
      vi.useFakeTimers();
      fireEvent.change(screen.getByTestId("avatar-file-input"), { target: { files: [new File(["x"], "me.png", { type: "image/png" })] } });
      await act(() => vi.advanceTimersByTimeAsync(PHOTO_LOAD_WAIT_MS));
      expect(rig.notify).toHaveBeenCalledWith(en.accountToastPhotoFailed, "error");
      expect(rig.revoked).toEqual(["blob:photo-1"]);
      fireEvent.click(screen.getByRole("button", { name: en.accountPhotoChange }));
      expect(click).toHaveBeenCalledTimes(1);
    });

    it("stops waiting for the new address to load and takes it, as after a failed load", async () => {
      const rig = renderControl({ loaded: never });
      await choose();
      vi.useFakeTimers();
      fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
      await act(() => vi.advanceTimersByTimeAsync(PHOTO_LOAD_WAIT_MS));
      expect(rig.events).toEqual(["busy true", "upload", "uploaded https://cdn.test/new.jpg", `notify ${en.accountToastPhotoUpdated}`, "busy false"]);
      expect(screen.queryByRole("dialog")).toBeNull();
    });
  });

  it("ignores a file that is not an image, and a pick while the cropper is open", async () => {
    renderControl();
    const input = screen.getByTestId("avatar-file-input") as HTMLInputElement;
    const click = vi.spyOn(input, "click");
    await choose(new File(["%PDF"], "cv.pdf", { type: "application/pdf" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(objectUrls).toBe(0);
    fireEvent.click(screen.getByRole("button", { name: en.accountPhotoChange }));
    expect(click).toHaveBeenCalledTimes(1);
    await choose();
    fireEvent.click(screen.getByRole("button", { name: en.accountPhotoChange }));
    expect(click).toHaveBeenCalledTimes(1);
  });

  const failures: [string, RigOptions][] = [
    ["the image's size cannot be read", { size: () => Promise.reject(new Error("Failed to load image")) }],
    ["there is no token", { token: null }],
    ["the upload fails", { uploaded: () => Promise.reject(new Error("Avatar upload failed (500)")) }],
  ];
  it.each(failures)("shows Failed to upload photo and keeps the old photo when %s", async (name, options) => {
    const rig = renderControl(options);
    await choose();
    if (name !== "the image's size cannot be read") {
      fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
      await settle();
    }
    expect(rig.notify).toHaveBeenCalledWith(en.accountToastPhotoFailed, "error");
    expect(rig.onUploaded).not.toHaveBeenCalled();
    expect(rig.revoked).toEqual(["blob:photo-1"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("cancels on Escape but not while the upload runs, and releases the picture only when that ends", async () => {
    const upload = deferred<string>();
    const rig = renderControl({ size: { width: 500, height: 500 }, uploaded: () => upload.promise });
    await choose();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(rig.revoked).toEqual(["blob:photo-1"]);

    await choose();
    fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
    await settle();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: en.accountPhotoChange })).toHaveAttribute("aria-busy", "true");
    expect(rig.revoked).toEqual(["blob:photo-1"]);
    upload.resolve("https://cdn.test/later.jpg");
    await settle();
    expect(rig.revoked).toEqual(["blob:photo-1", "blob:photo-2"]);
    expect(rig.onUploaded).toHaveBeenCalledWith("https://cdn.test/later.jpg");
  });

  it("releases the picture when the screen goes away, or when an upload running then ends", async () => {
    renderControl();
    await choose();
    cleanup();
    expect(revoked).toEqual(["blob:photo-1"]);

    const upload = deferred<string>();
    const rig = renderControl({ uploaded: () => upload.promise });
    await choose();
    fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
    await settle();
    cleanup();
    expect(revoked).toEqual(["blob:photo-1"]);
    upload.resolve("https://cdn.test/late.jpg");
    await settle();
    expect(revoked).toEqual(["blob:photo-1", "blob:photo-2"]);
    expect(rig.events.at(-1)).toBe("busy false");
  });
});

describe("the main window after a new photo", () => {
  it("puts the address into the profile and its cache", () => {
    localStorage.clear();
    class SignedInCore extends AccountCore {
      seed(profile: AccountProfile) {
        this.set({ profile });
      }
    }
    const core = new SignedInCore(
      {} as AccountChat,
      () => {},
      () => en,
      {} as AccountDeps,
    );
    core.photoUploaded("https://cdn.test/none.jpg");
    expect(core.getState().profile).toBeNull();
    expect(localStorage.getItem(PROFILE_CACHE_KEY)).toBeNull();
    core.seed({ displayName: "Ana Ruiz", email: "ana@example.test", photoURL: null, initials: "AR" });
    core.photoUploaded("https://cdn.test/new.jpg");
    expect(core.getState().profile?.photoURL).toBe("https://cdn.test/new.jpg");
    expect(readCachedProfile()?.photoURL).toBe("https://cdn.test/new.jpg");
  });

  it("keeps a photo uploaded before the profile has loaded, and forgets it at sign-out", async () => {
    localStorage.clear();
    const chat: AccountChat = {
      session: { getState: () => ({ token: "tok" }), isSameUser: () => true, isOtherUser: () => false, setStoredToken: () => {} },
      getTokenOrReauth: async () => "tok",
      signedIn: () => {},
      stopRun: () => {},
      signOut: () => {},
      refreshHistory: async () => {},
    };
    const profiles: Deferred<AccountProfile | null>[] = [];
    const deps = {
      signInWithPassword: async () => "tok",
      signOut: async () => {},
      getAccountProfile: () => {
        profiles.push(deferred<AccountProfile | null>());
        return profiles.at(-1)!.promise;
      },
    } as unknown as AccountDeps;
    const core = new AccountCore(
      chat,
      () => {},
      () => en,
      deps,
    );
    const ana: AccountProfile = { displayName: "Ana Ruiz", email: "ana@example.test", photoURL: "https://cdn.test/old.jpg", initials: "AR" };

    await core.passwordSignIn();
    core.photoUploaded("https://cdn.test/new.jpg");
    expect(core.getState().profile).toBeNull();
    await act(async () => profiles[0].resolve(ana));
    expect(core.getState().profile).toEqual({ ...ana, photoURL: "https://cdn.test/new.jpg" });
    expect(readCachedProfile()?.photoURL).toBe("https://cdn.test/new.jpg");

    // Signed out while the next profile loads: its photo is not the next sign-in's.
    await core.signOut();
    await core.passwordSignIn();
    core.photoUploaded("https://cdn.test/stray.jpg");
    await core.signOut();
    await core.passwordSignIn();
    await act(async () => profiles[2].resolve(ana));
    expect(core.getState().profile?.photoURL).toBe("https://cdn.test/old.jpg");
  });
});
