// The orb window and the two window events through which it talks to the main window.
// Everything on this road fails silently: each window learns outcomes from the next state or command.

import type { ActivityEntry } from "./activityEntry";
import { PRODUCT_NAME } from "./identity";
import { createWindow, currentWindowLabel, emitTo, getWindow, type ShellWindow, type WindowOptions } from "./windows";

export const ORB_WINDOW_LABEL = "orb";
export const MAIN_WINDOW_LABEL = "main";
export const ORB_WINDOW_WIDTH = 330;
export const ORB_WINDOW_HEIGHT = 144;
export const MAIN_WINDOW_MIN_WIDTH = 640;
export const MAIN_WINDOW_MIN_HEIGHT = 500;
export const ORB_STATE_EVENT = "orb:state";
export const ORB_COMMAND_EVENT = "orb:command";

export const ORB_WINDOW_OPTIONS: WindowOptions = {
  url: "index.html",
  title: PRODUCT_NAME,
  width: ORB_WINDOW_WIDTH,
  height: ORB_WINDOW_HEIGHT,
  transparent: true,
  decorations: false,
  shadow: false,
  resizable: false,
  maximizable: false,
  minimizable: false,
  alwaysOnTop: true,
  skipTaskbar: true,
  visible: false,
  focus: false,
};

export type VoiceState = "idle" | "listening" | "processing" | "speaking" | "error";

/**
 * The composer's switches by name, and for a switch the build may leave out whether it is offered, as
 * `<name>Enabled`. The door carries them as the main window sends them.
 */
export type OrbTools = Record<string, boolean>;

export interface OrbBubbleState {
  title: string;
  working: boolean;
  items: ActivityEntry[];
  fallback: string;
  startedAt: number | null;
  lastTextAt: number;
  waiting: boolean;
  doneText: string;
}

export interface OrbState {
  signedIn: boolean;
  busy: boolean;
  voiceState: VoiceState;
  bubble: OrbBubbleState | null;
  tools: OrbTools;
}

/** A switch of the composer by name; the main window turns on only those the orb's menu offers. */
export type OrbToolId = string;

export type OrbCommand =
  { type: "ready" } | { type: "open"; bubble?: boolean } | { type: "send"; text: string } | { type: "voice"; on: boolean } | { type: "tool"; id: OrbToolId };

export async function isOrbWindow(): Promise<boolean> {
  return (await currentWindowLabel()) === ORB_WINDOW_LABEL;
}

export async function sendOrbCommand(command: OrbCommand): Promise<void> {
  try {
    await emitTo(MAIN_WINDOW_LABEL, ORB_COMMAND_EVENT, command);
  } catch {
    // The main window answers with its next state; nothing to report here.
  }
}

export async function sendOrbState(state: OrbState): Promise<void> {
  try {
    await emitTo(ORB_WINDOW_LABEL, ORB_STATE_EVENT, state);
  } catch {
    // No orb window (yet or any more): its "ready" will ask for the state again.
  }
}

export async function findOrbWindow(): Promise<ShellWindow | null> {
  try {
    return await getWindow(ORB_WINDOW_LABEL);
  } catch {
    return null;
  }
}

export async function ensureOrbWindow(): Promise<ShellWindow | null> {
  const existing = await findOrbWindow();
  if (existing) return existing;
  try {
    return await createWindow(ORB_WINDOW_LABEL, ORB_WINDOW_OPTIONS);
  } catch {
    return null;
  }
}

export async function dismissOrbWindow(): Promise<void> {
  const orb = await findOrbWindow();
  if (!orb) return;
  try {
    await orb.close();
  } catch {
    // Already gone or refused: the destroyed event (or its absence) tells the main window.
  }
}
