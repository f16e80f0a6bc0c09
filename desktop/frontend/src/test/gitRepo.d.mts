export function canRunGit(): boolean;
export interface ProgramRepository {
  dir: string;
  /** The program that leaves a mark when it runs. */
  program: string;
  git(...args: string[]): void;
  /** Runs git in a folder of the repository's (relative to it). */
  gitIn(folder: string, ...args: string[]): void;
  /** What a command run with sh in the repository prints. */
  output(command: string): string;
  write(relative: string, text: string): void;
  move(from: string, to: string): void;
  folder(relative: string): void;
  hook(name: string): void;
  changeTimesOnly(relative: string): void;
  /** Moves the repository folder .git to `name`, its working tree named as "..". */
  moveGitDir(name: string): string;
  runsProgram(command: string, cwd?: string): boolean;
  remove(): void;
}
export function repoNamingPrograms(settings?: [string, string][], attributes?: string): ProgramRepository;
export function repoWithSubmodule(settings: [string, string][], attributes: string): ProgramRepository;
export function emptyFolder(): { dir: string; link(name: string, target: string): void; remove(): void };
export function gitFactsAsBackEnd(
  cwd: string,
): Promise<{ repository: boolean; settings?: { scope: string; origin: string; key: string; value: string | null }[] }>;
