// The X window queries of the program's tests on a loaded machine: a window destroyed while they run
// (the orb closing, a relaunch's first window) is passed over, never taken for a failure of the test.
import { test } from "node:test";
import assert from "node:assert/strict";
import { xWindowInfo, xWindowTree } from "./desktop-driver.mjs";

const failed = (stderr) => Object.assign(new Error("Command failed: xwininfo"), { stderr });
const TREE_WALK_MET_A_GONE_WINDOW = failed("X Error of failed request:  BadWindow (invalid Window parameter)\nxwininfo: error: Can't query window tree.\n");

test("a tree walk that met a window going away is asked again, and gives up after its attempts", () => {
  let calls = 0;
  const flaky = () => {
    if (++calls < 3) throw TREE_WALK_MET_A_GONE_WINDOW;
    return "xwininfo: Window id: 0x1 (the root window)";
  };
  assert.equal(xWindowTree({ run: flaky }), "xwininfo: Window id: 0x1 (the root window)");
  assert.equal(calls, 3);
  calls = 0;
  const broken = () => {
    calls++;
    throw TREE_WALK_MET_A_GONE_WINDOW;
  };
  assert.throws(() => xWindowTree({ run: broken, attempts: 4 }), /xwininfo/);
  assert.equal(calls, 4);
});

test("a window gone before its own query reads as gone; any other failure is still one", () => {
  for (const stderr of [
    "X Error: 9: Bad Drawable: 0x2a00007\nxwininfo: error: No such window with id 0x2a00007.\n",
    "X Error of failed request:  BadWindow (invalid Window parameter)\n",
  ]) {
    assert.equal(
      xWindowInfo("0x2a00007", {
        run: () => {
          throw failed(stderr);
        },
      }),
      null,
    );
  }
  const noDisplay = failed("xwininfo: error: unable to open display ':99'\n");
  assert.throws(() =>
    xWindowInfo("0x2a00007", {
      run: () => {
        throw noDisplay;
      },
    }),
  );
  assert.throws(() =>
    xWindowTree({
      run: () => {
        throw noDisplay;
      },
    }),
  );
});

test("on the display, an id that names no window reads as gone", { skip: !process.env.DISPLAY && "no X display" }, () => {
  assert.equal(xWindowInfo("0x7ffffff0"), null);
});
