// The two scales an action is judged on: how much it can change, and how it is undone.

export type Risk = "read" | "write" | "system";
export type Reversibility = "none" | "native_undo" | "backup" | "irreversible";
