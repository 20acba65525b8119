object Crossing: TForm
  Left = 0
  Top = 0
  ClientWidth = 240
  ClientHeight = 120
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 240
    Height = 120
    Options = [soInteractive, soVerifyTransitions]
    object Press: TStateStart
      Left = 10
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Button pressed'
      DefaultTransition = Walk
    end
    object Walk: TStateNode
      Left = 90
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Walk'
      DefaultTransition = Done
    end
    object Done: TStateStop
      Left = 170
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Done'
    end
  end
end
